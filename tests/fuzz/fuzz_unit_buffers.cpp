// The decoders over what a unit returned: every getter and copy-state
// function over arbitrary array, configuration and reply-header bytes.
// Input: up to 512 + 512 + 256 bytes (zero-filled when short), then two
// bytes of elapsed seconds and one of a percent.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "unit/copy-state.h"
#include "unit/unit-state.h"
#include "unit/custom-strings.h"
#include "unit/measures.h"
#include "link/kx7.h"

namespace {

[[noreturn]] void fail() { __builtin_trap(); }

// A getter's text must end within a sane length (ASan checks the bytes).
void check_text(const char *text) {
  if (text == nullptr || std::strlen(text) > 4096) fail();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  using namespace kx7;
  static _kx7info info;
  std::memset(&info, 0, sizeof info);
  uint8_t bytes[DATA_SIZE * 2 + HEADER_SIZE + 3] = {};
  std::memcpy(bytes, data, size < sizeof bytes ? size : sizeof bytes);
  std::memcpy(info.array_buff, bytes, DATA_SIZE);
  std::memcpy(info.config_buff, bytes + DATA_SIZE, DATA_SIZE);
  std::memcpy(info.reply_header, bytes + 2 * DATA_SIZE, HEADER_SIZE);
  const uint8_t *extra = bytes + 2 * DATA_SIZE + HEADER_SIZE;
  const int32_t elapsed = static_cast<int16_t>(extra[0] | extra[1] << 8);
  const int percent = extra[2];

  check_text(get_array_type(&info));
  check_text(get_array_status(&info));
  check_text(get_mirror_stat(&info));
  check_text(get_product_type(&info));
  check_text(get_host_type(&info));
  check_text(get_connection_type(&info));
  check_text(get_adapter_ser_num(&info));
  for (int channel = 0; channel <= 3; ++channel) {
    check_text(get_ch_mode(&info, channel));
    check_text(get_ch_model(&info, channel));
    check_text(get_ch_ser_num(&info, channel));
    if (std::isnan(get_ch_capacity(&info, channel))) fail();
    (void)get_ch_err_count(&info, channel);
    (void)channel_present(&info, channel);
  }
  char level[7];
  check_text(get_str_kx7_bios_rev(info.config_buff[78], info.config_buff[79], level));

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
