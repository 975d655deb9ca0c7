/*
 * Paces bytes both ways through two PacedLines and answers complete frames one at a time. advance
 * takes input that has arrived, releases a delayed answer once it is due, drops a stale partial
 * frame, then drains output. next_due_ns gives the earliest of these deadlines so the caller can
 * sleep until then.
 */
#include "serial-endpoint.h"

#include <algorithm>

#include "clock.h"

namespace kx7::sim {

void SerialEndpoint::receive(const uint8_t *p, size_t n, uint64_t now_ns) { in_.push(p, n, now_ns); }

void SerialEndpoint::take_input(uint64_t now_ns) {
  const std::vector<uint8_t> got = in_.take(now_ns);
  if (got.empty()) return;
  parser_.feed(got.data(), got.size());
  last_input_ns_ = now_ns;
}

std::vector<uint8_t> SerialEndpoint::advance(uint64_t now_ns) {
  take_input(now_ns);
  if (waiting_ && now_ns >= answer_due_ns_) {
    waiting_ = false;
    out_.push(answer_.data(), answer_.size(), answer_due_ns_);
  }
  // Silence only counts when nothing is waiting or leaving and no paced input is still arriving.
  if (!busy() && in_.empty() && parser_.partial() && now_ns >= last_input_ns_ + PARTIAL_FRAME_TTL_NS)
    parser_.reset();
  std::vector<uint8_t> sent;
  for (;;) {
    const std::vector<uint8_t> through = out_.take(now_ns);
    sent.insert(sent.end(), through.begin(), through.end());
    // Loops so that an undelayed answer is drained in this same call, and a silent exchange lets
    // the next frame be tried at once.
    if (busy() || !answer_next(now_ns)) return sent;
  }
}

bool SerialEndpoint::answer_next(uint64_t now_ns) {
  const auto f = parser_.next();
  if (!f) return false;
  const Answer a = peer_.exchange(f->buffer, Transport::SERIAL, f->send_size, f->recv_size);
  if (a.silent) return true;
  const size_t from_buffer = std::min(a.length, BUFFER_SIZE);
  answer_.assign(a.bytes.begin(), a.bytes.begin() + static_cast<long>(from_buffer));
  // With length 1030, 1024 reply bytes are followed by six filler bytes; a smaller length cuts the
  // reply short.
  answer_.resize(a.length, LONG_ANSWER_FILLER);
  if (a.delay_ms > 0) {
    waiting_ = true;
    answer_due_ns_ = now_ns + a.delay_ms * NS_PER_MS;
  } else {
    out_.push(answer_.data(), answer_.size(), now_ns);
  }
  return true;
}

uint64_t SerialEndpoint::next_due_ns() const {
  uint64_t due = std::min(in_.next_due_ns(), out_.next_due_ns());
  if (waiting_) due = std::min(due, answer_due_ns_);
  if (!busy() && in_.empty() && parser_.partial()) due = std::min(due, last_input_ns_ + PARTIAL_FRAME_TTL_NS);
  return due;
}

}  // namespace kx7::sim
