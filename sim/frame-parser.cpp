/*
 * Splits a byte stream into frames. feed appends to a pending buffer; next skips to the magic
 * word, checks the fixed header, waits until the whole send payload has arrived and then removes
 * the frame and returns it. Bytes thrown away while looking for a frame are counted in dropped_,
 * but bytes taken into a frame are not. Callers feed data and then call next until it returns
 * nullopt.
 */
#include "frame-parser.h"

#include <algorithm>
#include <cstring>

#include "bytes.h"

namespace kx7::sim {

void FrameParser::feed(const uint8_t *data, size_t n) { pending_.insert(pending_.end(), data, data + n); }

// Bytes discarded by a reset are counted as dropped too.
void FrameParser::reset() { drop(pending_.size()); }

void FrameParser::drop(size_t n) {
  n = std::min(n, pending_.size());
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(n));
  dropped_ += n;
}

// Drops everything before the magic word; with none found, keeps the longest tail that could start
// it, e.g. the first two magic bytes at the very end stay for the next feed.
bool FrameParser::sync_to_magic() {
  const uint8_t *magic = reinterpret_cast<const uint8_t *>(frame::MAGIC);
  const auto it = std::search(pending_.begin(), pending_.end(), magic, magic + frame::MAGIC_LEN);
  if (it != pending_.end()) {
    drop(static_cast<size_t>(it - pending_.begin()));
    return true;
  }
  // Keep a tail that may be the start of the magic word.
  size_t keep = std::min(pending_.size(), frame::MAGIC_LEN - 1);
  while (keep > 0 && std::memcmp(&pending_[pending_.size() - keep], magic, keep) != 0) --keep;
  drop(pending_.size() - keep);
  return false;
}

bool FrameParser::header_ok() const {
  const uint64_t send = get_le(&pending_[frame::SEND_AT], 2);
  const uint64_t recv = get_le(&pending_[frame::RECV_AT], 2);
  // Called only once a full header is buffered; the byte after the magic must be zero, the end
  // byte must match, and both sizes must lie in 1..BUFFER_SIZE.
  return pending_[frame::MAGIC_LEN] == 0 && pending_[frame::END_AT] == frame::END && send >= 1 &&
         send <= BUFFER_SIZE && recv >= 1 && recv <= BUFFER_SIZE;
}

std::optional<Frame> FrameParser::next() {
  while (sync_to_magic()) {
    // A partial header stays buffered until more bytes come.
    if (pending_.size() < frame::HEADER_SIZE) return std::nullopt;
    if (!header_ok()) {
      // Dropping a single byte moves the search past this magic word without skipping a real one
      // that may start inside the bad header.
      drop(1);  // not a frame: look for the next magic word
      continue;
    }
    const size_t send = get_le(&pending_[frame::SEND_AT], 2);
    if (pending_.size() < frame::HEADER_SIZE + send) return std::nullopt;
    Frame f;
    f.send_size = static_cast<int>(send);
    f.recv_size = static_cast<int>(get_le(&pending_[frame::RECV_AT], 2));
    // Only the send payload is copied; recv_size is recorded but nothing of that size is read.
    std::memcpy(f.buffer.data(), &pending_[frame::HEADER_SIZE], send);
    // The frame's bytes are removed without being counted as dropped.
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(frame::HEADER_SIZE + send));
    return f;
  }
  return std::nullopt;
}

}  // namespace kx7::sim
