/*
 * Models one paced direction of the serial line: push queues bytes and advances free_ns_, the time
 * the last byte is through, and take hands over the bytes whose time has passed by counting back
 * from free_ns_.
 */
#include "paced-line.h"

#include <algorithm>

#include "clock.h"

namespace kx7::sim {

PacedLine::PacedLine(unsigned baud)
    : byte_ns_(baud == 0 ? 0 : (NS_PER_S * BITS_PER_BYTE + baud - 1) / baud) {}

void PacedLine::push(const uint8_t *p, size_t n, uint64_t at_ns) {
  if (n == 0) return;
  free_ns_ = std::max(free_ns_, at_ns) + n * byte_ns_;
  bytes_.insert(bytes_.end(), p, p + n);
}

uint64_t PacedLine::through_ns(size_t k) const {
  return free_ns_ - (bytes_.size() - 1 - k) * byte_ns_;
}

std::vector<uint8_t> PacedLine::take(uint64_t now_ns) {
  size_t n = bytes_.size();
  if (now_ns < free_ns_ && byte_ns_ > 0) {
    const uint64_t waiting = (free_ns_ - now_ns + byte_ns_ - 1) / byte_ns_;  // not yet through
    n = waiting >= n ? 0 : n - static_cast<size_t>(waiting);
  }
  std::vector<uint8_t> out(bytes_.begin(), bytes_.begin() + static_cast<long>(n));
  bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<long>(n));
  return out;
}

uint64_t PacedLine::next_due_ns() const {
  if (bytes_.empty()) return UINT64_MAX;
  return through_ns(std::min(bytes_.size(), WAKE_BYTES) - 1);
}

}  // namespace kx7::sim
