// Stopping and starting the monitor around an installation. Both go through
// PATH ("pkill", "kx7mon"), as the other programs do; the start falls back
// to the link directory when PATH has no kx7mon.
#pragma once

#include <string>

namespace kx7::inst {

constexpr int MONITOR_GONE_WAIT_MS = 5000;

// "pkill -9 kx7mon", waited for. False, with *why, when pkill could not
// run or failed (it ends with 1 when no monitor was running: that is fine).
bool stop_monitor(std::string *why);
// Starts one monitor, detached, once the data directory's monitor (if any)
// has let go of its lock; false, with *why, when it could not be started or
// a monitor still runs after wait_ms.
bool start_monitor(std::string *why, int wait_ms = MONITOR_GONE_WAIT_MS);

}  // namespace kx7::inst
