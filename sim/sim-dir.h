// The layout of the simulator's directory: one place for every path.
#pragma once

#include <string>

namespace kx7::sim {

struct SimDir {
  std::string root;  // absolute

  std::string volume() const { return root + "/vol"; }
  std::string serial_dir() const { return root + "/serial"; }
  std::string serial_link(const std::string &name) const { return serial_dir() + "/" + name; }
  std::string control_socket() const { return root + "/ctl"; }
  std::string ready() const { return root + "/ready"; }
  std::string mounts() const { return root + "/mounts"; }
};

// Control framing: one request line; reply lines, then a line holding only
// END_LINE. An error reply is one line starting with ERR_PREFIX.
constexpr const char *END_LINE = ".";
constexpr const char *ERR_PREFIX = "ERR";

}  // namespace kx7::sim
