// Splits the bytes arriving on the serial line into framed commands. Bytes
// that do not start a valid frame header are dropped, so the unit finds the
// next frame after junk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "protocol.h"

namespace kx7::sim {

struct Frame {
  int send_size = 0;
  int recv_size = 0;
  Buffer buffer{};  // the send-size bytes, zero-filled to 1024
};

class FrameParser {
 public:
  void feed(const uint8_t *data, size_t n);
  // The next complete frame, if one has arrived.
  std::optional<Frame> next();
  // Some bytes of an unfinished frame are waiting.
  bool partial() const { return !pending_.empty(); }
  // Drops an unfinished frame (the sender gave up on it).
  void reset();
  uint64_t dropped() const { return dropped_; }

 private:
  // Drops junk up to the next possible frame start; false if none yet.
  bool sync_to_magic();
  bool header_ok() const;
  void drop(size_t n);

  std::vector<uint8_t> pending_;
  uint64_t dropped_ = 0;
};

}  // namespace kx7::sim
