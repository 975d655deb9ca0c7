#include "unit/unit-state.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "link/bytes.h"
#include "unit/copy-state.h"
#include "unit/custom-strings.h"
#include "link/field-map.h"
#include "unit/measures.h"
#include "unit/settings.h"

namespace kx7 {

namespace {

// Fixed-width unit text: trailing blanks dropped.
std::string trimmed(const std::string &text) {
  const size_t end = text.find_last_not_of(' ');
  return end == std::string::npos ? "" : text.substr(0, end + 1);
}

// A fixed-width field up to its first zero byte: the unit does not
// terminate a field that fills its width.
std::string field_text(const unsigned char *field, int len) {
  const char *text = reinterpret_cast<const char *>(field);
  return std::string(text, strnlen(text, static_cast<size_t>(len)));
}

// Drive text as the unit stores it: two characters a word, the pair
// swapped (the second character comes first). Up to its first zero byte.
template <int LEN>
std::string unswapped(const unsigned char *field) {
  static_assert(LEN % 2 == 0, "drive text is stored in whole two-character words");
  unsigned char text[LEN];
  for (int i = 0; i < LEN; ++i) text[i] = field[i ^ 1];
  return field_text(text, LEN);
}

// "Serial (" and the device's base name, at most 9 characters of it, ")",
// over the serial port; "Normal" over the command file.
std::string connection_text(const _kx7info *info) {
  if (info->transport != TRANSPORT_SERIAL) return "Normal";
  // The path may fill its buffer without a terminator: scanned with a bound.
  const size_t len = strnlen(info->path, sizeof info->path);
  size_t base = len;
  while (base > 0 && info->path[base - 1] != '/') --base;
  constexpr size_t SHOWN = 9;
  return "Serial (" + std::string(info->path + base, std::min(len - base, SHOWN)) + ")";
}

std::string level_text(const _kx7info *info, int offset) {
  char text[7];
  return get_str_kx7_bios_rev(info->config_buff[offset], info->config_buff[offset + 1], text);
}

channel_state state_of(const unsigned char *block) {
  if (block[chb::FAILED] == chb::FAILED_CODE) return channel_state::failed;
  return block[chb::PRESENT] != 0 ? channel_state::ok : channel_state::absent;
}

channel_view decode_channel(const _kx7info *info, int number, int source) {
  const int offset = get_ch_offset_from_channel_num(number);
  const unsigned char *block = info->array_buff + offset;
  channel_view ch;
  ch.number = number;
  ch.state = state_of(block);
  ch.source = number == source;
  ch.mode = ch.source ? "R/W" : "W/O";
  ch.model = trimmed(unswapped<chb::MODEL_LEN>(block + chb::MODEL));
  ch.serial = trimmed(unswapped<chb::SERIAL_LEN>(block + chb::SERIAL));
  ch.sectors = get_le64(block + chb::SECTORS);
  ch.capacity_gb = sectors_to_gigs(ch.sectors);
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(ch.capacity_gb));
  ch.capacity_text = text;
  ch.error_count = block[chb::ERR_COUNT1] + block[chb::ERR_COUNT2] + info->config_buff[offset + cfg::ERR_COUNT_EXTRA];
  ch.led = block[chb::LED];
  return ch;
}

void decode_identity(const _kx7info *info, unit_state &s) {
  s.product_field = field_text(info->config_buff + cfg::PRODUCT_TYPE, cfg::PRODUCT_TYPE_LEN);
  s.product = trimmed(s.product_field);
  s.serial = trimmed(field_text(info->config_buff + cfg::UNIT_SERIAL, cfg::UNIT_SERIAL_LEN));
  s.host_type = code_text(host_type, info->config_buff[cfg::HOST_TYPE]);
  s.connection = connection_text(info);
  s.firmware = {level_text(info, cfg::FW_BASE), level_text(info, cfg::FW_UPGRADE)};
  s.fpga = {level_text(info, cfg::FPGA_BASE), level_text(info, cfg::FPGA_UPGRADE)};
  s.full_copy = setting_value(setting_id::image_copy_type, info->config_buff) == cfg::COPY_FULL;
  s.copy_setting_percent = setting_value(setting_id::copy_percent, info->config_buff);
}

array_status_kind status_kind_of(int code) {
  switch (code) {
    case astat::REBUILD_COMPLETED_WITH_ERROR:
    case astat::SOURCE_FAILED:
    case astat::TARGET_FAILED:
    case astat::DRIVE_FAILED:
    case astat::TARGET_SMALLER:
      return array_status_kind::fault;
    default:
      return code >= astat::KNOWN_CODES ? array_status_kind::unknown : array_status_kind::normal;
  }
}

void decode_array(const _kx7info *info, unit_state &s) {
  const unsigned char *a = info->array_buff;
  s.array_type_code = a[arr::ARRAY_TYPE];
  s.array_type = code_text(array_type, a[arr::ARRAY_TYPE]);
  s.variant = a[arr::VARIANT];
  s.array_status_code = a[arr::ARRAY_STATUS];
  s.array_status = code_text(array_status, a[arr::ARRAY_STATUS]);
  s.mirror_mode = a[arr::MIRROR_MODE] != 0;
  s.data_identical = a[arr::DATA_IDENTICAL] != 0;
  s.mirror_index = !s.mirror_mode ? 0 : s.data_identical ? 2 : 1;
  s.mirror_status = mirror_status[s.mirror_index];
  s.copy_running = s.array_status_code == astat::REBUILD_IN_PROGRESS;
  s.copy_pending = s.array_status_code == astat::REBUILD_PENDING;
  s.copy_paused = s.array_status_code == astat::REBUILD_PAUSED || s.array_status_code == astat::REBUILD_PAUSED_ALSO;
  s.status_kind = status_kind_of(s.array_status_code);
  s.source_channel = copy_source_channel(info);
  s.target_channel = s.source_channel == 1 ? 2 : 1;
  s.sectors_done = get_sectors_done(info);
  s.sectors_total = get_sectors_total(info);
  s.copy_percent = s.copy_running ? get_copy_percent_done(s.sectors_done, s.sectors_total) : 0;
  s.paused_percent = s.copy_paused ? get_copy_percent_done(s.sectors_done, s.sectors_total) : 0;
  s.copy_completed = a[arr::DATA_IDENTICAL] == 1;
  s.copy_drive_failed = a[arr::FAILURE_MARK] == arr::DRIVE_FAILED_MARK;
  s.copy_capacity_sectors = get_le64(a + arr::CAPACITY);
  s.status_led = a[arr::STATUS_LED];
  for (int n = 1; n <= CHANNELS; ++n) s.channels[n - 1] = decode_channel(info, n, s.source_channel);
}

}  // namespace

const char *channel_state_name(channel_state state) {
  switch (state) {
    case channel_state::ok: return "ok";
    case channel_state::failed: return "failed";
    case channel_state::absent: break;
  }
  return "absent";
}

bool unit_state::intact() const {
  for (const channel_view &ch : channels)
    if (!ch.present()) return false;
  return mirror_mode && data_identical;
}

int copy_source_channel(const _kx7info *info) { return info->array_buff[arr::ACTIVE_CHANNEL] == 1 ? 2 : 1; }

unit_state decode_unit_state(const _kx7info *info) {
  unit_state s;
  decode_identity(info, s);
  decode_array(info, s);
  return s;
}

}  // namespace kx7
