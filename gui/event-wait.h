// Long waits on the GUI thread that keep the window answering: a local
// event loop that a timer ends, or a condition asked on a short timer. No
// sleep and no spinning: between two looks the thread waits in the loop.
#pragma once

#include <sys/types.h>

#include <functional>

#include "base/child.h"

namespace kx7::gui {

enum class wait_end {
  done,      // the condition became true
  time_up,   // the limit passed first
  quitting,  // the application is ending its event loops
};

// Runs a local event loop until done() is true (asked at once and then every
// step_ms; none: never) or limit_ms has passed (negative: no limit).
wait_end wait_in_event_loop(long limit_ms, int step_ms, const std::function<bool()> &done = {});

// Waits for child pid in a local event loop, asking waitpid without
// blocking every step_ms. When stop() says so, the limit passes or the
// application is ending, the child is told to end (SIGTERM: a download's
// child then removes its file) and reaped, waiting for that at most a few
// seconds. *status is the wait status when it ended or was stopped.
child_wait wait_child_in_event_loop(pid_t pid, long limit_ms, int step_ms, const std::function<bool()> &stop,
                                    int *status);

}  // namespace kx7::gui
