// The decoders over what a unit returned: the decoded unit state and every
// copy-state function over arbitrary array, configuration and reply-header
// bytes and device path. Input: up to 512 + 512 + 256 bytes (zero-filled
// when short), then two bytes of elapsed seconds, one of a percent and the
// rest as the record's path.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "link/kx7.h"
#include "unit/copy-state.h"
#include "unit/measures.h"
#include "unit/unit-state.h"

namespace {

[[noreturn]] void fail() { __builtin_trap(); }

// A decoded text is never longer than the widest field or table entry.
void check_text(const std::string &text) {
  if (text.size() > 64) fail();
}

void check_state(const kx7::unit_state &s) {
  for (const std::string *text : {&s.product, &s.product_field, &s.serial, &s.host_type, &s.connection,
                                  &s.array_type, &s.array_status, &s.mirror_status, &s.firmware.base,
                                  &s.firmware.upgrade, &s.fpga.base, &s.fpga.upgrade})
    check_text(*text);
  if (s.copy_percent < 0 || s.copy_percent > 100) fail();
  for (const kx7::channel_view &ch : s.channels) {
    check_text(ch.mode);
    check_text(ch.model);
    check_text(ch.serial);
    if (std::isnan(ch.capacity_gb) || ch.error_count < 0 || ch.error_count > 3 * 255) fail();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  using namespace kx7;
  static _kx7info info;
  std::memset(&info, 0, sizeof info);
  uint8_t bytes[DATA_SIZE * 2 + HEADER_SIZE + 3 + sizeof info.path] = {};
  std::memcpy(bytes, data, size < sizeof bytes ? size : sizeof bytes);
  std::memcpy(info.array_buff, bytes, DATA_SIZE);
  std::memcpy(info.config_buff, bytes + DATA_SIZE, DATA_SIZE);
  std::memcpy(info.reply_header, bytes + 2 * DATA_SIZE, HEADER_SIZE);
  const uint8_t *extra = bytes + 2 * DATA_SIZE + HEADER_SIZE;
  const int32_t elapsed = static_cast<int16_t>(extra[0] | extra[1] << 8);
  const int percent = extra[2];
  // The path fills its buffer without a terminator when the input is long.
  std::memcpy(info.path, extra + 3, sizeof info.path);
  info.transport = (extra[2] & 2) != 0 ? TRANSPORT_SERIAL : TRANSPORT_FILE;

  check_state(decode_unit_state(&info));
  for (int channel = 0; channel <= 3; ++channel) (void)channel_present(&info, channel);
  char level[7];
  if (std::strlen(get_str_kx7_bios_rev(info.config_buff[78], info.config_buff[79], level)) >= sizeof level) fail();

  (void)classify_copy_end(decode_unit_state(&info), (extra[2] & 1) != 0);
  const uint64_t done = get_sectors_done(&info);
  const uint64_t total = get_sectors_total(&info);
  const int share = get_copy_percent_done(done, total);
  if (share < 0 || share > 100) fail();
  const copy_time_left left = get_copy_time_left(done, total, elapsed);
  if (!left.calculating && (left.minutes < -59 || left.minutes > 59)) fail();
  if (std::isnan(get_tot_gigs_to_copy(&info, percent))) fail();
  return 0;
}
