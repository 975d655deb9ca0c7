/*
 * Builds a unit_state from the record's buffers: identity and firmware levels come from the
 * configuration buffer, and array status, copy progress and both channel views come from the array
 * buffer. decode_array sets source_channel before it decodes the channels, because each channel's
 * source flag and mode come from it.
 */
#include "unit/unit-state.h"

#include <cstdio>

#include "link/bytes.h"
#include "unit/copy-state.h"
#include "unit/custom-strings.h"
#include "unit/field-map.h"
#include "unit/measures.h"

namespace kx7 {

namespace {

// Fixed-width unit text: up to its first zero byte, trailing blanks dropped.
std::string trimmed(const char *text) {
  std::string s(text);
  // Only spaces are trimmed, and an empty or all-blank text gives an empty string.
  const size_t end = s.find_last_not_of(' ');
  return end == std::string::npos ? "" : s.substr(0, end + 1);
}

std::string level_text(const _kx7info *info, int offset) {
  char text[7];
  // Each level takes two bytes, at offset and offset + 1. The result becomes a std::string at the
  // return, before the local buffer ends.
  return get_str_kx7_bios_rev(info->config_buff[offset], info->config_buff[offset + 1], text);
}

channel_state state_of(const unsigned char *block) {
  // The failed code wins over the presence byte, so a failed drive is never ok.
  if (block[chb::FAILED] == chb::FAILED_CODE) return channel_state::failed;
  return block[chb::PRESENT] != 0 ? channel_state::ok : channel_state::absent;
}

channel_view decode_channel(const _kx7info *info, int number, int source) {
  const unsigned char *block = info->array_buff + get_ch_offset_from_channel_num(number);
  channel_view ch;
  ch.number = number;
  ch.state = state_of(block);
  ch.source = number == source;
  ch.mode = ch.source ? "R/W" : "W/O";
  ch.model = trimmed(get_ch_model(info, number));
  ch.serial = trimmed(get_ch_ser_num(info, number));
  ch.sectors = get_le64(block + chb::SECTORS);
  ch.capacity_gb = sectors_to_gigs(ch.sectors);
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(ch.capacity_gb));
  ch.capacity_text = text;
  ch.error_count = get_ch_err_count(info, number);
  ch.led = block[chb::LED];
  return ch;
}

void decode_identity(const _kx7info *info, unit_state &s) {
  s.product = trimmed(get_product_type(info));
  s.serial = trimmed(get_adapter_ser_num(info));
  s.host_type = get_host_type(info);
  s.connection = get_connection_type(info);
  s.firmware = {level_text(info, cfg::FW_BASE), level_text(info, cfg::FW_UPGRADE)};
  s.fpga = {level_text(info, cfg::FPGA_BASE), level_text(info, cfg::FPGA_UPGRADE)};
}

void decode_array(const _kx7info *info, unit_state &s) {
  const unsigned char *a = info->array_buff;
  s.array_type_code = a[arr::ARRAY_TYPE];
  s.array_type = get_array_type(info);
  s.variant = a[arr::VARIANT];
  s.array_status_code = a[arr::ARRAY_STATUS];
  s.array_status = get_array_status(info);
  s.mirror_mode = a[arr::MIRROR_MODE] != 0;
  s.data_identical = a[arr::DATA_IDENTICAL] != 0;
  // Example: mirror mode set with data not identical gives 1, and mirror mode clear gives 0
  // whatever data_identical holds.
  s.mirror_index = !s.mirror_mode ? 0 : s.data_identical ? 2 : 1;
  s.mirror_status = mirror_status[s.mirror_index];
  s.copy_running = s.array_status_code == astat::REBUILD_IN_PROGRESS;
  s.copy_pending = s.array_status_code == astat::REBUILD_PENDING;
  s.copy_paused = s.array_status_code == astat::REBUILD_PAUSED || s.array_status_code == astat::REBUILD_PAUSED_ALT;
  s.source_channel = copy_source_channel(info);
  // copy_source_channel returns only 1 or 2, so the target is always the other channel.
  s.target_channel = s.source_channel == 1 ? 2 : 1;
  s.sectors_done = get_sectors_done(info);
  s.sectors_total = get_sectors_total(info);
  // A paused or pending copy reports 0 per cent even when some sectors are done.
  s.copy_percent = s.copy_running ? get_copy_percent_done(s.sectors_done, s.sectors_total) : 0;
  s.copy_capacity_sectors = get_le64(a + arr::CAPACITY);
  s.status_led = a[arr::STATUS_LED];
  // Channel n lands at index n - 1, which matches unit_state::channel.
  for (int n = 1; n <= CHANNELS; ++n) s.channels[n - 1] = decode_channel(info, n, s.source_channel);
}

}  // namespace

const char *channel_state_name(channel_state state) {
  switch (state) {
    case channel_state::ok: return "ok";
    case channel_state::failed: return "failed";
    case channel_state::absent: break;
  }
  // absent, and any value outside the three named states, reads as "absent".
  return "absent";
}

bool unit_state::intact() const {
  // Both channels must be ok before the mirror bytes count.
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
