// Stand-ins for pkill, kx7mon and systemctl first on PATH, for tests that
// stop and start the monitor: each run appends a line to a record ("pkill
// -9 kx7mon", "start"); systemctl says no service runs, and says nothing,
// unless service_runs(); and a helper that runs a piece of a test in a child
// process, for the ways a program ends.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "home.h"
#include "stand_ins.h"

namespace kx7::test {

class MonitorStandIns {
 public:
  explicit MonitorStandIns(const TempHome &home);
  std::string record() const { return record_; }
  std::string recorded() const;
  // The monitor is started by a detached child: waits (bounded) for its line.
  std::string recorded_after_start() const;
  StandIns &stand_ins() { return stand_ins_; }
  // From now on systemctl says kx7mon.service is active and records every
  // call but is-active ("systemctl stop kx7mon.service"), ending with
  // status (for stop and start).
  void service_runs(int status = 0);

 private:
  std::string record_;
  StandIns stand_ins_;
};

// Runs body in a child process, which ends with 99 if body returns; the
// child's wait status.
template <typename F>
int in_child(F body) {
  const pid_t pid = fork();
  if (pid == 0) {
    body();
    _exit(99);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

}  // namespace kx7::test
