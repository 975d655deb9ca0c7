/*
 * Keeps a bounded log of received buffers in a deque. add numbers each entry from a running
 * counter that keeps going when old entries are dropped, so the numbers held stay contiguous and
 * find can index by offset from the front; clear empties the log and restarts numbering at 1.
 */
#include "received-log.h"

#include <cstdio>

#include "bytes.h"

namespace kx7::sim {

Received &ReceivedLog::add(Transport t, const Buffer &bytes, int send_size, int recv_size) {
  // Dropping the oldest entry before pushing keeps at most KEEP entries.
  if (entries_.size() >= KEEP) entries_.pop_front();
  Received r;
  r.index = next_++;
  r.transport = t;
  r.bytes = bytes;
  r.send_size = send_size;
  r.recv_size = recv_size;
  entries_.push_back(r);
  return entries_.back();
}

const Received *ReceivedLog::find(uint64_t index) const {
  if (entries_.empty() || index < entries_.front().index || index > entries_.back().index)
    return nullptr;
  // Numbers are contiguous, so with the front at 5, index 8 sits at position 3.
  return &entries_[index - entries_.front().index];
}

void ReceivedLog::clear() {
  entries_.clear();
  next_ = 1;
}

std::string ReceivedLog::line(const Received &r) {
  auto size = [](int s) { return s < 0 ? std::string("-") : std::to_string(s); };
  char address[16];
  std::snprintf(address, sizeof address, "0x%x", static_cast<unsigned>(get_le(&r.bytes[at::FLASH_ADDR], 4)));
  return std::to_string(r.index) + (r.transport == Transport::FILE ? " file " : " serial ") +
         std::to_string(r.bytes[at::CMD]) + " " + std::to_string(r.bytes[at::SUB]) + " " +
         std::to_string(get_le(&r.bytes[at::SEQ], 2)) + " " + r.outcome + " " +
         size(r.send_size) + " " + size(r.recv_size) + " " + std::to_string(r.bytes[at::PARAM0]) +
         " " + std::to_string(r.bytes[at::PARAM2]) + " " + address;
}

}  // namespace kx7::sim
