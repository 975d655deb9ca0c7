/*
 * Runs and reaps child processes: run_and_wait forks and execs, then waits through wait_for_child,
 * which retries waitpid after signals; wait_child_limited polls without blocking and kills any
 * child that outlasts its limit.
 */
#include "base/child.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "base/clock.h"

namespace kx7 {

int wait_for_child(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return status;
}

child_wait wait_child_limited(pid_t pid, long limit_ms, int step_ms, int *status) {
  for (long waited = 0;; waited += step_ms) {
    const pid_t done = waitpid(pid, status, WNOHANG);
    if (done == pid) return child_wait::ended;
    if (done < 0 && errno != EINTR) return child_wait::lost;
    // The limit is checked only in whole steps: a limit of 1000 with a step of 300 kills after
    // four sleeps, at 1200 ms.
    if (waited >= limit_ms) {
      kill(pid, SIGKILL);
      while (waitpid(pid, status, 0) < 0 && errno == EINTR) {
      }
      return child_wait::killed;
    }
    sleep_ms(step_ms);
  }
}

int run_and_wait(char *const argv[]) {
  fflush(nullptr);  // no buffered output written twice by the child
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    execvp(argv[0], argv);
    _exit(127);
  }
  return wait_for_child(pid);
}

}  // namespace kx7
