/*
 * Holds the fixed table describing the five device logs and, in DeviceLogs, the stored blocks of
 * each. Lookups by protocol name or read sub-command scan the table and return the first matching
 * row. Construction fills every log with its default number of generated blocks; answer then
 * decides what a host read of a block sees, based on the block count written in block 0's header.
 */
#include "device-logs.h"

#include <cstring>

#include "unit-buffers.h"

namespace kx7::sim {

const std::array<LogKind, LOG_KINDS> &log_kinds() {
  // Rows give name, read sub-command, offset of the entry count in the array buffer, default block
  // count and default entry count; host_err points at the write log's count.
  static const std::array<LogKind, LOG_KINDS> kinds = {{
      {"event", 3, arr::COUNT_EVENT, 2, 12},
      {"cp_cmp", 4, arr::COUNT_COPY_COMPARE, 1, 3},
      {"write", 5, arr::COUNT_WRITE, 1, 2},
      {"host_err", 8, arr::COUNT_WRITE, 1, 2},  // the write log's count
      {"ch_err", 7, arr::COUNT_CHANNEL_ERROR, 1, 1},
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
  for (size_t k = 0; k < log_kinds().size(); ++k) fill(k, log_kinds()[k].default_blocks);
}

void DeviceLogs::fill(size_t k, size_t n) {
  // Every block is zeroed first, so a smaller refill also clears the blocks that the previous fill
  // had written.
  for (size_t b = 0; b < LOG_BLOCKS; ++b) {
    Block &blk = blocks_[k][b];
    blk.fill(0);
    if (b >= n) continue;
    // Recognisable filler: log number, block number and position.
    for (size_t i = 0; i < BLOCK_BYTES; ++i)
      blk[i] = static_cast<uint8_t>((k * 0x40 + b * 0x11 + i) & 0xFF);
  }
  // The header is written after the filler, overwriting bytes 0 and 1 of block 0.
  if (n > 0) {
    blocks_[k][0][loghdr::VALID] = loghdr::VALID_LOG;
    blocks_[k][0][loghdr::BLOCKS] = static_cast<uint8_t>(n);
  }
}

void DeviceLogs::answer(size_t k, size_t n, uint8_t *out) const {
  // Block 0 is always answered as stored; with a header count of 3, blocks 1 and 2 are answered as
  // stored and later ones as zeros.
  if (n == 0 || n < header_blocks(k)) std::memcpy(out, blocks_[k][n].data(), BLOCK_BYTES);
  else std::memset(out, 0, BLOCK_BYTES);
}

}  // namespace kx7::sim
