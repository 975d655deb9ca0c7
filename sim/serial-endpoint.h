// The unit's end of the serial line, without the line itself: the bytes the
// host sent go in, the answer bytes come out. Frames are answered one at a
// time, in order, each with the receive size it asks for, after the unit's
// (possibly slowed) answer time. With a baud rate, both directions are paced
// as a real wire would pace them: a frame counts as received only when its
// last byte is through, and the answer leaves at the same rate. The program
// moves the bytes between this and the pseudo-terminal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "frame-parser.h"
#include "paced-line.h"
#include "peer.h"

namespace kx7::sim {

class SerialEndpoint {
 public:
  static constexpr uint64_t PARTIAL_FRAME_TTL_NS = 1000000000;  // 1 s of silence
  static constexpr uint8_t LONG_ANSWER_FILLER = 0xEE;           // bytes past the 1024-byte buffer

  SerialEndpoint(Peer &peer, unsigned baud) : peer_(peer), in_(baud), out_(baud) {}

  // Bytes read from the line at now.
  void receive(const uint8_t *p, size_t n, uint64_t now_ns);
  // Does what is due by now; returns the bytes to write to the line now.
  std::vector<uint8_t> advance(uint64_t now_ns);
  // When advance has work next; UINT64_MAX for none.
  uint64_t next_due_ns() const;
  // The line took none of the answer (nobody reads it and its buffer is
  // full): the rest of that answer is lost, as on a real port.
  void drop_answer() { out_.clear(); }

 private:
  // Nothing may be answered while an earlier answer waits or is leaving.
  bool busy() const { return waiting_ || !out_.empty(); }
  void take_input(uint64_t now_ns);
  // Answers the next complete frame; false when there is none.
  bool answer_next(uint64_t now_ns);

  Peer &peer_;
  PacedLine in_;
  PacedLine out_;
  FrameParser parser_;
  uint64_t last_input_ns_ = 0;
  std::vector<uint8_t> answer_;  // the answer waiting for its time (slow unit)
  uint64_t answer_due_ns_ = 0;
  bool waiting_ = false;
};

}  // namespace kx7::sim
