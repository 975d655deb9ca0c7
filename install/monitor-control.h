// Stopping and starting the monitor of this HOME around an installation.
// The monitor of a data directory is the kx7mon that holds its lock
// (kx7mon.lock): only that one is stopped, never a monitor of another HOME.
// One that the package's systemd service runs is left to the service. The
// start goes through PATH ("kx7mon"), then the link directory, and counts
// only once the new monitor holds the lock.
#pragma once

#include <string>

namespace kx7::inst {

constexpr const char *MONITOR_SERVICE = "kx7mon.service";
constexpr int MONITOR_GONE_WAIT_MS = 5000;
constexpr int MONITOR_UP_WAIT_MS = 10000;

struct MonitorStop {
  bool stopped = false;     // a monitor of this HOME was stopped
  bool by_service = false;  // the service's monitor holds the lock, left running
  std::string note;         // what the user should know, "" for nothing
};

// Stops the monitor holding this HOME's lock (SIGKILL, as an upgrade stops
// it) and waits until the lock is free. False, with *why, when it still
// runs; other holders than a kx7mon are left alone and named in the note.
bool stop_monitor(MonitorStop *result, std::string *why);

// Starts one monitor, detached, once the lock is free, and waits until it
// holds the lock. True with *note said when the service's monitor runs for
// this HOME (none is started then). False, with *why, when the lock is not
// a usable file, a monitor still holds it after wait_ms, the start failed,
// or the started monitor did not take the lock.
bool start_monitor(std::string *why, std::string *note, int wait_ms = MONITOR_GONE_WAIT_MS);

// Whether a monitor holds this HOME's lock now.
bool monitor_running();

}  // namespace kx7::inst
