// SIGTERM, SIGINT and SIGHUP ask the monitor to stop: its waits end early,
// it writes why to the application log and ends by the signal. A second
// such signal ends it at once (a mail being sent is otherwise waited for).
#pragma once

namespace kx7::mon {

void install_stop_handlers();
// The signal that asked to stop, 0 while none did.
int stop_signal();
// Sleeps, ending early when a stop signal arrives.
void pause_seconds(double seconds);
// Logs that the monitor stops and ends the process by the signal.
[[noreturn]] void stop_now();

}  // namespace kx7::mon
