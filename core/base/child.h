// Other programs as children. They are always started directly (fork and
// exec through PATH), never through a shell, so file names with blanks or
// shell characters are passed intact.
#pragma once

#include <sys/types.h>

namespace kx7 {

// Runs argv[0] (found through PATH) with argv and waits for it; the wait
// status, or -1 when it could not be started or waited for.
int run_and_wait(char *const argv[]);
// Waits for pid, resuming after signals; its wait status, or -1.
int wait_for_child(pid_t pid);

// How a child waited for with a time limit came to an end.
enum class child_wait { ended, killed, lost };
// Waits for child pid at most limit_ms, looking every step_ms and sleeping
// between; past the limit it is killed (SIGKILL) and reaped. *status is the
// wait status when it ended or was killed; "lost" when waitpid fails (no such
// child: nothing is killed). System calls only, so a forked child may use it.
child_wait wait_child_limited(pid_t pid, long limit_ms, int step_ms, int *status);

}  // namespace kx7
