// The unit's serial port: a pseudo-terminal whose slave end is linked as
// DIR/serial/<name>. Bytes read from the master end go to the unit's end of
// the line (serial-endpoint.h), and what it answers is written back.
//
// The terminal settings are left as the host sets them: the pty starts with
// the system's defaults, so a host that forgets raw mode gets a line
// discipline in its way, as it would on a real port. One slave descriptor
// stays open here so the master never sees a hangup between host opens.
#pragma once

#include <cstdint>
#include <string>

#include "peer.h"
#include "serial-endpoint.h"

namespace kx7::sim {

class SerialLink {
 public:
  // baud 0: no pacing, bytes pass as fast as the pty takes them.
  SerialLink(Peer &peer, unsigned baud) : endpoint_(peer, baud) {}
  ~SerialLink();
  SerialLink(const SerialLink &) = delete;
  SerialLink &operator=(const SerialLink &) = delete;

  bool open(const std::string &link_path, std::string &err);
  void close();

  int fd() const { return master_; }
  // Milliseconds until on_timer has work, or -1.
  int timeout_ms(uint64_t now_ns) const;
  void on_ready(short revents, uint64_t now_ns);
  void on_timer(uint64_t now_ns);

 private:
  void write_out(uint64_t now_ns);

  SerialEndpoint endpoint_;
  int master_ = -1;
  int slave_ = -1;
  std::string link_;
};

}  // namespace kx7::sim
