// The unit as both transports and the control socket see it: the model,
// the faults and the log of received buffers behind one lock, since the
// file system runs on its own thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "faults.h"
#include "protocol.h"
#include "received-log.h"
#include "unit-model.h"

namespace kx7::sim {

struct SimState {
  UnitModel model;
  Faults faults;
  ReceivedLog received;
};

// What a transport hands back for one received buffer.
struct Answer {
  bool silent = false;  // unplugged: no answer of any kind
  Buffer bytes{};       // the reply, or the buffer as received when unanswered
  size_t length = BUFFER_SIZE;  // serial: bytes to send; past 1024 they are filler
  unsigned delay_ms = 0;
};

// Receives one buffer: records it, applies the faults, checks and carries
// it out. send/recv are the serial frame sizes, -1 for the file.
Answer carry_out(SimState &s, const Buffer &cmd, Transport t, int send_size, int recv_size,
                 uint64_t now_ns);

struct ControlReply {
  bool ok = true;
  std::string text;  // without the trailing "." line
};

class Peer {
 public:
  Answer exchange(const Buffer &cmd, Transport t, int send_size = -1, int recv_size = -1);
  bool unplugged();
  ControlReply control(const std::string &line);

 private:
  std::mutex m_;
  SimState s_;
};

// Runs one control request line against the state (see README).
ControlReply run_control(SimState &s, const std::string &line, uint64_t now_ns);
// The first words of the requests run_control knows, in its order.
std::vector<const char *> control_request_names();

}  // namespace kx7::sim
