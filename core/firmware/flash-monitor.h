// The monitor daemon is stopped while a firmware upgrade talks to the unit
// and must run again afterwards, however the upgrade ends: normally, after a
// failure, through exit() or by a terminating signal (SIGINT, SIGTERM,
// SIGHUP, SIGQUIT, SIGPIPE). One pause at a time per process.
//
// Where the service manager runs the monitor (kx7mon.service), the pause
// stops and starts that service through systemctl (monitor-service.h), so
// the monitor stays under the service; other monitors are killed as ever.
//
// A started monitor is a daemon of its own, whoever starts it and from
// where (a signal handler included): its own session, standard streams on
// /dev/null, working directory "/", no signal blocked or ignored, no other
// descriptor of the caller. It is looked for on PATH, then where the
// installation puts it (the link directory, KX7_LINK_DIR or /usr/local/bin,
// and $HOME/.orvanekx7/bin), so that a caller with cron's short PATH finds it.
#pragma once

#include <string>

namespace kx7 {

constexpr int MONITOR_STOP_WAIT_MS = 5000;
constexpr const char *MONITOR_PROGRAM = "kx7mon";

// Starts the monitor (start non-zero) or kills every running one; does not
// wait for the program, and leaves no child behind for the caller to reap.
// 0, or -1 when the monitor could not be started: logged, and why (as
// shown) in *why when given.
int kx7_mon_control(int start, std::string *why = nullptr);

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
  // Starts the monitor again now; later calls do nothing. As kx7_mon_control.
  int resume(std::string *why = nullptr);

 private:
  bool owner_ = false;  // this pause stopped the monitor
};

}  // namespace kx7
