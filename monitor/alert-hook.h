// The administrator's own program, run on each change of state (see
// hook-setting.h for where it is named). It runs as `HOOK EVENT` with the
// monitor's environment and:
//   KX7_EVENT        the change: mirror-broken, mirror-restored, drive-failed,
//                    drive-absent, drive-working, unit-lost, unit-back
//   KX7_CHANNEL      the channel concerned (1 or 2; empty when none)
//   KX7_SERIAL       the serial number of the drive on that channel
//   KX7_MODEL        that drive's model
//   KX7_UNIT_SERIAL  the unit's own serial number (empty before it was read)
//   KX7_UNIT_PATH    where the unit is reached (mount point or serial port)
//   KX7_MESSAGE      the line the log and syslog got for the change
// standard input from /dev/null, its output kept for the log. The monitor
// never waits for it: a short-lived child of the monitor (the watcher) runs
// the hook for each change in turn, stops a run (and whatever it started in
// its process group) at the time limit, and logs a failure; the monitor
// only reaps the watcher. One watcher runs at a time, so the hook sees the
// changes in their order: changes that come while it runs wait (up to
// MAX_WAITING_HOOK_EVENTS) for the next one, started when it has ended.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "hook-setting.h"

namespace kx7::mon {

struct hook_event {
  std::string event;  // a word, as KX7_EVENT
  int channel = 0;    // 0: no channel concerned
  std::string serial;
  std::string model;
  std::string unit_serial;
  std::string unit_path;
  std::string message;
};

// Changes waiting for a watcher that still runs, at most; later ones are
// logged instead (a hook that hangs must not make the monitor grow).
constexpr size_t MAX_WAITING_HOOK_EVENTS = 32;

// The KX7_* entries for the event ("NAME=value").
std::vector<std::string> hook_variables(const hook_event &e);

// Runs the named hook for each event, one after the other in their order,
// without waiting for them (see above). False when they were not started
// or queued (no hook named: quietly; a refused setting, too many waiting,
// or no process: logged, each reason once until a hook starts again).
bool run_alert_hook(const std::vector<hook_event> &events);
// The same with a setting already loaded.
bool start_alert_hook(const hook_setting &setting, const std::vector<hook_event> &events);

// Reaps a watcher that has ended, without waiting, and starts the next one
// for the changes that wait. How many runs are still to come: 1 for a
// watcher that runs, and 1 for each change that waits.
size_t reap_alert_hooks();

}  // namespace kx7::mon
