/*
 * Maps the names the control protocol accepts to fields of the configuration or array buffer. Each
 * entry gives the buffer, the byte offset, the width in bytes and whether the bytes hold
 * blank-padded text or a little-endian number. find_field compares the requested name against each
 * entry in table order and returns a pointer into the static table, or nullptr when nothing
 * matches. Each name occurs once, so the table order does not change the result.
 */
#include "control-fields.h"

#include "unit-buffers.h"

namespace kx7::sim {

namespace {
// Offsets come from the cfg and arr constants; numeric widths are 1, 2 or 8 bytes (capacity is the
// 8-byte one), and the two text fields take their lengths from cfg.
constexpr NamedField FIELDS[] = {
    {"baud_rate", Which::CONFIG, cfg::BAUD, 1, false},
    {"lazy_delay", Which::CONFIG, cfg::LAZY_DELAY, 1, false},
    {"beep_drive_failed", Which::CONFIG, cfg::BEEP_DRIVE_FAILED, 1, false},
    {"beep_single_mode", Which::CONFIG, cfg::BEEP_SINGLE_MODE, 1, false},
    {"buzzer_off_time", Which::CONFIG, cfg::BUZZER_OFF_MS, 2, false},
    {"copy_percent", Which::CONFIG, cfg::COPY_PERCENT, 1, false},
    {"hw_logs", Which::CONFIG, cfg::HW_LOGS, 1, false},
    {"copy_type", Which::CONFIG, cfg::COPY_TYPE, 1, false},
    {"rbld_release_time", Which::CONFIG, cfg::RELEASE_TIME, 1, false},
    {"host_type", Which::CONFIG, cfg::HOST_TYPE, 1, false},
    {"reject_count", Which::CONFIG, cfg::REJECT_COUNT, 1, false},
    {"buzzer_mode", Which::CONFIG, cfg::BUZZER_MODE, 1, false},
    {"err_extra_ch1", Which::CONFIG, cfg::CH1_ERR_EXTRA, 1, false},
    {"beep_on_time", Which::CONFIG, cfg::BEEP_ON, 1, false},
    {"beep_off_time", Which::CONFIG, cfg::BEEP_OFF, 1, false},
    {"fw_base", Which::CONFIG, cfg::FW_BASE, 2, false},
    {"fw_upgrade", Which::CONFIG, cfg::FW_UPGRADE, 2, false},
    {"fpga_base", Which::CONFIG, cfg::FPGA_BASE, 2, false},
    {"fpga_upgrade", Which::CONFIG, cfg::FPGA_UPGRADE, 2, false},
    {"product_type", Which::CONFIG, cfg::PRODUCT_TYPE, cfg::PRODUCT_TYPE_LEN, true},
    {"unit_serial", Which::CONFIG, cfg::UNIT_SERIAL, cfg::UNIT_SERIAL_LEN, true},
    {"err_extra_ch2", Which::CONFIG, cfg::CH2_ERR_EXTRA, 1, false},
    {"array_type", Which::ARRAY, arr::ARRAY_TYPE, 1, false},
    {"variant", Which::ARRAY, arr::VARIANT, 1, false},
    {"active_channel", Which::ARRAY, arr::ACTIVE_CHANNEL, 1, false},
    {"failure_mark", Which::ARRAY, arr::FAILURE_MARK, 1, false},
    {"data_identical", Which::ARRAY, arr::DATA_IDENTICAL, 1, false},
    {"mirror_mode", Which::ARRAY, arr::MIRROR_MODE, 1, false},
    {"array_status", Which::ARRAY, arr::STATUS, 1, false},
    {"write_log_count", Which::ARRAY, arr::COUNT_WRITE, 2, false},
    {"event_log_count", Which::ARRAY, arr::COUNT_EVENT, 2, false},
    {"cp_cmp_log_count", Which::ARRAY, arr::COUNT_COPY_COMPARE, 2, false},
    {"ch_err_log_count", Which::ARRAY, arr::COUNT_CHANNEL_ERROR, 2, false},
    {"status_led", Which::ARRAY, arr::STATUS_LED, 1, false},
    {"capacity", Which::ARRAY, arr::CAPACITY, 8, false},
};
}  // namespace

// Exact, case-sensitive match. The returned pointer refers to the constant table and stays valid
// for the program's lifetime.
const NamedField *find_field(const std::string &name) {
  for (const NamedField &f : FIELDS)
    if (name == f.name) return &f;
  return nullptr;
}

}  // namespace kx7::sim
