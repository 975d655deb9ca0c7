// One direction of a serial line at a baud rate: bytes put on it pass one
// after the other, each taking 10 bit times (8N1), so 38400 baud carries
// 3840 bytes a second. Without a rate the bytes pass at once. Time is given
// by the caller, so the line itself never waits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace kx7::sim {

class PacedLine {
 public:
  static constexpr unsigned BITS_PER_BYTE = 10;  // start, 8 data, stop
  // The earliest next_due_ns() asks to be woken: when this many more bytes
  // (or the last ones) are through, not for every byte.
  static constexpr size_t WAKE_BYTES = 16;

  explicit PacedLine(unsigned baud = 0);

  // Puts bytes on the line at at_ns; they start once the bytes before them
  // are through.
  void push(const uint8_t *p, size_t n, uint64_t at_ns);
  // Takes the bytes that are through by now, oldest first.
  std::vector<uint8_t> take(uint64_t now_ns);
  // When it is worth calling take again: WAKE_BYTES more are through, or
  // the last byte is. UINT64_MAX when the line is empty.
  uint64_t next_due_ns() const;
  // When the last byte on the line is through (the line is free again).
  uint64_t free_at_ns() const { return free_ns_; }
  bool empty() const { return bytes_.empty(); }
  void clear() { bytes_.clear(); }
  uint64_t byte_ns() const { return byte_ns_; }

 private:
  // When the k-th byte on the line (from 0) is through.
  uint64_t through_ns(size_t k) const;

  uint64_t byte_ns_;
  std::deque<uint8_t> bytes_;
  uint64_t free_ns_ = 0;
};

}  // namespace kx7::sim
