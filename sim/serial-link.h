// The unit's serial port: a pseudo-terminal whose slave end is linked as
// DIR/serial/<name>. Frames are read from the master end and answered with
// the receive size of each, after the unit's (possibly slowed) answer time.
//
// The terminal settings are left as the host sets them: the pty starts with
// the system's defaults, so a host that forgets raw mode gets a line
// discipline in its way, as it would on a real port. One slave descriptor
// stays open here so the master never sees a hangup between host opens.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frame-parser.h"
#include "peer.h"

namespace kx7::sim {

class SerialLink {
 public:
  explicit SerialLink(Peer &peer) : peer_(peer) {}
  ~SerialLink();
  SerialLink(const SerialLink &) = delete;
  SerialLink &operator=(const SerialLink &) = delete;

  bool open(const std::string &link_path, std::string &err);
  void close();

  int fd() const { return master_; }
  short poll_events() const;
  // Milliseconds until on_timer has work, or -1.
  int timeout_ms(uint64_t now_ns) const;
  void on_ready(short revents, uint64_t now_ns);
  void on_timer(uint64_t now_ns);

 private:
  static constexpr uint64_t PARTIAL_FRAME_TTL_NS = 1000000000;  // 1 s of silence

  void read_input(uint64_t now_ns);
  void answer_frames(uint64_t now_ns);
  void flush_output();

  Peer &peer_;
  int master_ = -1;
  int slave_ = -1;
  std::string link_;
  FrameParser parser_;
  uint64_t last_input_ns_ = 0;
  std::vector<uint8_t> out_;    // answer waiting for its time
  uint64_t answer_due_ns_ = 0;  // when out_ may go (slow unit)
  bool answer_waiting_ = false;
};

}  // namespace kx7::sim
