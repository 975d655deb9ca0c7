// The monitor daemon is stopped while a firmware upgrade talks to the unit
// and must run again afterwards, however the upgrade ends: normally, after a
// failure, through exit() (Ctrl-C at a prompt) or by a terminating signal
// (SIGINT, SIGTERM, SIGHUP, SIGQUIT). One pause at a time per process.
#pragma once

namespace kx7 {

constexpr int MONITOR_STOP_WAIT_MS = 5000;

// Starts the monitor (start non-zero) or kills every running one; does not
// wait for the program, and leaves no child behind for the caller to reap.
void kx7_mon_control(int start);

// Runs "pkill -9 kx7mon" and waits for it, at most timeout_ms (then it is
// killed). 0 when pkill ended in time, -1 otherwise (logged).
int stop_monitor_and_wait(int timeout_ms = MONITOR_STOP_WAIT_MS);

class monitor_pause {
 public:
  // Stops the monitor, waiting for pkill before the first command goes out.
  monitor_pause();
  // Starts it again unless resume() already did.
  ~monitor_pause();
  monitor_pause(const monitor_pause &) = delete;
  monitor_pause &operator=(const monitor_pause &) = delete;
  // Starts the monitor again now (kx7_mon_control(1)); later calls do nothing.
  void resume();

 private:
  bool owner_ = false;  // this pause stopped the monitor
};

}  // namespace kx7
