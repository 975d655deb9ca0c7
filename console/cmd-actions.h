// The command-line actions on the unit's mirror copy and state. Each
// returns the exit status; an action that changes the unit also writes one
// application-log entry naming the action and its result.
#pragma once

#include "link/kx7.h"

namespace kx7::console {

// --copy: 0 started (or already running), 255 not; with verbose the copy
// screen follows it, and 1 means the user declined its caution question.
int copy_command(_kx7info *info, bool verbose);
// --stop: 0 when the copy no longer runs, else 255.
int stop_command(_kx7info *info);
// --pause: 0 paused (or a block copy, which cannot be paused and is left
// running), 255 not paused or the copy type unreadable.
int pause_command(_kx7info *info, bool verbose);
// --percent: the percentage of a running copy (0 when none runs), 255 when
// the unit could not be read.
int percent_command(_kx7info *info, bool verbose);
// --status (--json): 0 printed, 255 the unit could not be read.
int status_command(_kx7info *info, bool json);

}  // namespace kx7::console
