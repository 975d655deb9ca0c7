// An in-process unit for the simulator's library tests: the simulator's
// state driven through the same entry points as its transports and its
// control socket, with the time set by the test. Command buffers are built
// by the bare-handed peer (raw_exchange.h), not by the simulator's code.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "peer.h"
#include "raw_exchange.h"

namespace kx7::test {

class InProcessUnit {
 public:
  // The copy engine takes a time of 0 as "never ticked", so the clock
  // starts later.
  static constexpr uint64_t START_NS = 1000000000;

  // One exchange as the transports hand it over; the buffer is sent as is.
  sim::Answer exchange(const RawBuffer &cmd, sim::Transport t = sim::Transport::FILE, int send_size = -1,
                       int recv_size = -1);
  // Seals cmd with a fresh sequence number and sends it over the command
  // file; returns the reply.
  RawBuffer send(RawBuffer cmd);
  RawBuffer send(uint8_t cmd, uint8_t sub) { return send(make_command(cmd, sub)); }
  uint8_t status_of(uint8_t cmd, uint8_t sub) { return send(cmd, sub)[20]; }
  // The array buffer as a read (command 4, sub-command 2) returns it.
  RawBuffer read_array() { return send(4, 2); }

  // One control request; throws std::runtime_error on an ERR reply.
  std::string ctl(const std::string &line);
  // True when the request is refused with an ERR reply.
  bool ctl_refused(const std::string &line);

  void advance_ms(uint64_t ms) { now_ns += ms * 1000000; }

  sim::SimState state;
  uint64_t now_ns = START_NS;

 private:
  uint16_t seq_ = 0x1234;
};

// Key-value lines ("valid 1\nerased 0") as a lookup.
std::string value_of(const std::string &lines, const std::string &key);

}  // namespace kx7::test

namespace kx7::sim {
inline void PrintTo(Transport t, std::ostream *os) { *os << (t == Transport::FILE ? "file" : "serial"); }
}  // namespace kx7::sim
