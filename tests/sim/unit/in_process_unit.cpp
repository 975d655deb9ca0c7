/*
 * Runs test buffers and control lines through the simulator's own entry points at the test's
 * clock. send stamps a fresh sequence number little-endian into bytes 18 and 19 before sealing, so
 * the seal covers the stamp.
 */
#include "in_process_unit.h"

#include <sstream>
#include <stdexcept>

namespace kx7::test {

sim::Answer InProcessUnit::exchange(const RawBuffer &cmd, sim::Transport t, int send_size, int recv_size) {
  return sim::carry_out(state, cmd, t, send_size, recv_size, now_ns);
}

RawBuffer InProcessUnit::send(RawBuffer cmd) {
  ++seq_;
  cmd[18] = static_cast<uint8_t>(seq_ & 0xFF);
  cmd[19] = static_cast<uint8_t>(seq_ >> 8);
  seal(cmd);
  return exchange(cmd).bytes;
}

std::string InProcessUnit::ctl(const std::string &line) {
  const sim::ControlReply r = sim::run_control(state, line, now_ns);
  if (!r.ok) throw std::runtime_error(line + ": " + r.text);
  return r.text;
}

bool InProcessUnit::ctl_refused(const std::string &line) {
  const sim::ControlReply r = sim::run_control(state, line, now_ns);
  // Only a failure whose text starts with ERR counts as a refusal; any other failure gives false.
  return !r.ok && r.text.rfind("ERR", 0) == 0;
}

std::string value_of(const std::string &lines, const std::string &key) {
  std::istringstream in(lines);
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key + " ", 0) == 0) return line.substr(key.size() + 1);
  return "(no " + key + ")";
}

}  // namespace kx7::test
