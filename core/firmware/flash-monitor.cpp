// Stopping the monitor around a firmware upgrade and starting it again in
// every outcome. A signal that ends the program while the monitor is stopped
// starts it first, with only async-signal-safe calls: the places to look for
// the program are worked out from PATH before anything can go wrong.
#include "firmware/flash-monitor.h"

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/app-log.h"
#include "base/child.h"

extern char **environ;

namespace kx7 {

void kx7_mon_control(int start) {
  fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    // The grandchild does the work; its parent ends at once, so the caller
    // reaps that without waiting for the program and leaves no zombie. A
    // session of its own keeps a started monitor alive when the caller's
    // terminal goes away (the caller may be ending right now).
    setsid();
    if (fork() == 0) {
      if (start)
        execlp("kx7mon", "kx7mon", static_cast<char *>(nullptr));
      else
        execlp("pkill", "pkill", "-9", "kx7mon", static_cast<char *>(nullptr));
      _exit(0);
    }
    _exit(0);
  }
  if (pid > 0) wait_for_child(pid);
  const struct timespec pause = {0, 100 * 1000};  // 100 microseconds
  nanosleep(&pause, nullptr);
}

namespace {

constexpr const char *MONITOR_PROGRAM = "kx7mon";
constexpr const char *DEFAULT_SEARCH_PATH = "/bin:/usr/bin";
constexpr int STOP_POLL_MS = 10;
constexpr int MAX_CANDIDATES = 64;
constexpr int GUARDED_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int SIGNAL_COUNT = sizeof GUARDED_SIGNALS / sizeof GUARDED_SIGNALS[0];

volatile sig_atomic_t monitor_stopped = 0;
bool pause_active = false;
bool exit_hook_registered = false;
struct sigaction saved_actions[SIGNAL_COUNT];

// Where execvp would look for the monitor, fixed while it is stopped.
std::vector<std::string> candidate_paths;
const char *candidates[MAX_CANDIDATES];
int candidate_count = 0;
char monitor_arg0[] = "kx7mon";
char *monitor_argv[] = {monitor_arg0, nullptr};

void find_candidates() {
  const char *path = std::getenv("PATH");
  const std::string search = path ? path : DEFAULT_SEARCH_PATH;
  candidate_paths.clear();
  size_t start = 0;
  while (start <= search.size() && candidate_paths.size() < MAX_CANDIDATES) {
    size_t colon = search.find(':', start);
    if (colon == std::string::npos) colon = search.size();
    const std::string dir = search.substr(start, colon - start);
    candidate_paths.push_back((dir.empty() ? std::string(".") : dir) + "/" + MONITOR_PROGRAM);
    start = colon + 1;
  }
  for (size_t i = 0; i < candidate_paths.size(); ++i) candidates[i] = candidate_paths[i].c_str();
  candidate_count = static_cast<int>(candidate_paths.size());
}

// In a signal handler: fork, execve, _exit, setsid only.
void start_monitor_from_handler() {
  const pid_t pid = fork();
  if (pid != 0) return;
  setsid();  // not part of the dying program's terminal job
  for (int i = 0; i < candidate_count; ++i) execve(candidates[i], monitor_argv, environ);
  _exit(127);
}

void on_fatal_signal(int sig) {
  if (monitor_stopped) {
    monitor_stopped = 0;
    start_monitor_from_handler();
  }
  // The program's own reaction follows once this handler returns.
  for (int i = 0; i < SIGNAL_COUNT; ++i)
    if (GUARDED_SIGNALS[i] == sig) sigaction(sig, &saved_actions[i], nullptr);
  raise(sig);
}

void restart_at_exit() {
  if (!monitor_stopped) return;
  monitor_stopped = 0;
  kx7_mon_control(1);
}

void install_handlers() {
  struct sigaction action {};
  action.sa_handler = on_fatal_signal;
  sigemptyset(&action.sa_mask);
  for (int sig : GUARDED_SIGNALS) sigaddset(&action.sa_mask, sig);
  for (int i = 0; i < SIGNAL_COUNT; ++i) {
    sigaction(GUARDED_SIGNALS[i], nullptr, &saved_actions[i]);
    if (saved_actions[i].sa_handler == SIG_IGN) continue;  // ignored stays ignored
    sigaction(GUARDED_SIGNALS[i], &action, nullptr);
  }
}

void block_guarded(sigset_t *old) {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : GUARDED_SIGNALS) sigaddset(&set, sig);
  sigprocmask(SIG_BLOCK, &set, old);
}

}  // namespace

int stop_monitor_and_wait(int timeout_ms) {
  fflush(nullptr);  // no buffered output written twice by the child
  const pid_t pid = fork();
  if (pid < 0) {
    write_kx7_app_log(MONITOR_PROGRAM, "Unable to start pkill to stop the monitor.");
    return -1;
  }
  if (pid == 0) {
    execlp("pkill", "pkill", "-9", MONITOR_PROGRAM, static_cast<char *>(nullptr));
    _exit(127);
  }
  int status = 0;
  switch (wait_child_limited(pid, timeout_ms, STOP_POLL_MS, &status)) {
    case child_wait::ended:
      return 0;
    case child_wait::killed:
      write_kx7_app_log(MONITOR_PROGRAM, "pkill did not end in time; the monitor may still be running.");
      return -1;
    default:
      return -1;
  }
}

monitor_pause::monitor_pause() {
  if (pause_active) return;
  pause_active = true;
  owner_ = true;
  find_candidates();
  if (!exit_hook_registered) {
    std::atexit(restart_at_exit);
    exit_hook_registered = true;
  }
  sigset_t old;
  block_guarded(&old);
  monitor_stopped = 1;
  install_handlers();
  sigprocmask(SIG_SETMASK, &old, nullptr);
  stop_monitor_and_wait();
}

monitor_pause::~monitor_pause() { resume(); }

void monitor_pause::resume() {
  if (!owner_) return;
  owner_ = false;
  pause_active = false;
  sigset_t old;
  block_guarded(&old);
  for (int i = 0; i < SIGNAL_COUNT; ++i) sigaction(GUARDED_SIGNALS[i], &saved_actions[i], nullptr);
  const bool start = monitor_stopped != 0;
  monitor_stopped = 0;
  sigprocmask(SIG_SETMASK, &old, nullptr);
  if (start) kx7_mon_control(1);
}

}  // namespace kx7
