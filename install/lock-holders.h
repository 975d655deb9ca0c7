// Who holds a lock file: every process with a descriptor open on it, found
// through /proc, with its name and whether a systemd service runs it. The
// installers stop only the monitor that holds this HOME's lock, never every
// kx7mon on the machine.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace kx7::inst {

struct LockHolder {
  pid_t pid = 0;
  std::string name;     // its command name (/proc/PID/comm)
  std::string service;  // the systemd service it runs under, "" for none
};

// The processes other than this one with the file at path open.
std::vector<LockHolder> lock_holders(const std::string &path);

// The systemd service a process runs under, from the text of its
// /proc/PID/cgroup: the last "NAME.service" of its paths, "" for none.
std::string service_of_cgroup(const std::string &cgroup_text);

}  // namespace kx7::inst
