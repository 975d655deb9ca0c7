#include "device-logs.h"

namespace kx7::sim {

namespace {
constexpr size_t VALID_AT = 0;
constexpr size_t COUNT_AT = 1;
constexpr uint8_t VALID = 1;
}  // namespace

const std::array<LogKind, 5> &log_kinds() {
  // Counts: write and host error logs share bytes 21-22 of the array buffer.
  static const std::array<LogKind, 5> kinds = {{
      {"event", 3, 25},
      {"cp_cmp", 4, 27},
      {"write", 5, 21},
      {"host_err", 8, 21},
      {"ch_err", 7, 29},
  }};
  return kinds;
}

std::optional<size_t> log_by_name(const std::string &name) {
  for (size_t k = 0; k < log_kinds().size(); ++k)
    if (name == log_kinds()[k].name) return k;
  return std::nullopt;
}

std::optional<size_t> log_by_read_sub(uint8_t sub) {
  for (size_t k = 0; k < log_kinds().size(); ++k)
    if (sub == log_kinds()[k].read_sub) return k;
  return std::nullopt;
}

DeviceLogs::DeviceLogs() {
  static constexpr size_t DEFAULT_BLOCKS[] = {2, 1, 1, 1, 1};
  for (size_t k = 0; k < log_kinds().size(); ++k) fill(k, DEFAULT_BLOCKS[k]);
}

void DeviceLogs::fill(size_t k, size_t n) {
  for (size_t b = 0; b < LOG_BLOCKS; ++b) {
    Block &blk = blocks_[k][b];
    blk.fill(0);
    if (b >= n) continue;
    // Recognisable filler: log number, block number and position.
    for (size_t i = 0; i < BLOCK_BYTES; ++i)
      blk[i] = static_cast<uint8_t>((k * 0x40 + b * 0x11 + i) & 0xFF);
  }
  if (n > 0) {
    blocks_[k][0][VALID_AT] = VALID;
    blocks_[k][0][COUNT_AT] = static_cast<uint8_t>(n);
  }
}

}  // namespace kx7::sim
