// The unit's five logs, each up to 8 blocks of 512 bytes. Block 0 starts
// with the log header: byte 0 = 1 for a valid log, byte 1 = block count.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "protocol.h"

namespace kx7::sim {

constexpr size_t LOG_BLOCKS = 8;

struct LogKind {
  const char *name;     // control protocol name
  uint8_t read_sub;     // read sub-command that fetches it
  size_t count_at;      // its entry count in the array buffer
};

// event, cp_cmp, write, host_err, ch_err.
const std::array<LogKind, 5> &log_kinds();
std::optional<size_t> log_by_name(const std::string &name);
std::optional<size_t> log_by_read_sub(uint8_t sub);

class DeviceLogs {
 public:
  DeviceLogs();  // a few entries in every log

  // Fills log k with n generated blocks (n = 0 leaves an empty log).
  void fill(size_t k, size_t n);
  Block &block(size_t k, size_t n) { return blocks_[k][n]; }

 private:
  std::array<std::array<Block, LOG_BLOCKS>, 5> blocks_{};
};

}  // namespace kx7::sim
