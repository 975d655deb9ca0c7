// The unit's five logs, each up to 8 blocks of 512 bytes. Block 0 starts
// with the log header: byte 0 = 1 for a valid log, byte 1 = block count.
// The entry counts live in the array buffer (the unit model keeps them);
// the table below says where.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "protocol.h"

namespace kx7::sim {

constexpr size_t LOG_BLOCKS = 8;
constexpr size_t LOG_KINDS = 5;

// Everything about one device log, in one row.
struct LogKind {
  const char *name;          // control protocol name
  uint8_t read_sub;          // read sub-command that fetches it
  size_t count_at;           // its 16-bit entry count in the array buffer
  size_t default_blocks;     // factory state
  uint16_t default_entries;  // factory state
};

// event, cp_cmp, write, host_err, ch_err. The write and host error logs
// share their entry count.
const std::array<LogKind, LOG_KINDS> &log_kinds();
std::optional<size_t> log_by_name(const std::string &name);
std::optional<size_t> log_by_read_sub(uint8_t sub);

namespace loghdr {
constexpr size_t VALID = 0;   // 1 for a valid log
constexpr size_t BLOCKS = 1;  // number of blocks, 1..8
constexpr uint8_t VALID_LOG = 1;
}  // namespace loghdr

class DeviceLogs {
 public:
  DeviceLogs();  // every log with its default blocks

  // Log k becomes n generated blocks with a valid header; the blocks past n
  // are zero. n = 0 leaves no blocks at all (block 0 zero too).
  void fill(size_t k, size_t n);
  // The stored bytes of block n, as the control protocol sets them.
  Block &block(size_t k, size_t n) { return blocks_[k][n]; }
  // What a read of block n answers: block 0 always as stored, so the host
  // sees the header whatever it says; a later block as stored while the
  // header's block count covers it, zeros past that.
  void answer(size_t k, size_t n, uint8_t *out) const;
  // The block count in the header (byte 1 of block 0).
  size_t header_blocks(size_t k) const { return blocks_[k][0][loghdr::BLOCKS]; }

 private:
  std::array<std::array<Block, LOG_BLOCKS>, LOG_KINDS> blocks_{};
};

}  // namespace kx7::sim
