// Stopping the monitor around a firmware upgrade and starting it again in
// every outcome. The start is made of async-signal-safe calls only, so a
// signal that ends the program while the monitor is stopped starts it the
// same way: the places to look for it are worked out beforehand.
#include "firmware/flash-monitor.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/app-log-signal.h"
#include "app/app-log.h"
#include "app/paths.h"
#include "base/child.h"
#include "base/fatal-signals.h"

extern char **environ;

namespace kx7 {

namespace {

constexpr const char *DEFAULT_SEARCH_PATH = "/bin:/usr/bin";
constexpr const char *DATA_BIN_DIR = "bin";
constexpr int STOP_POLL_MS = 10;
constexpr int MAX_PLACES = 64;
constexpr size_t TEXT_SIZE = 1000;

// Where the monitor is looked for, in order, and what to say when it
// could not be started; read-only once filled.
struct monitor_places {
  std::vector<std::string> paths;
  const char *path_list[MAX_PLACES] = {};
  int count = 0;
  char not_found[TEXT_SIZE] = {};  // none of the places holds it
};

void add_place(monitor_places &p, const std::string &dir) {
  if (p.paths.size() < MAX_PLACES) p.paths.push_back((dir.empty() ? std::string(".") : dir) + "/" + MONITOR_PROGRAM);
}

void find_places(monitor_places &p) {
  p.paths.clear();
  const char *path = std::getenv("PATH");
  const std::string search = path ? path : DEFAULT_SEARCH_PATH;
  for (size_t start = 0; start <= search.size();) {
    size_t colon = search.find(':', start);
    if (colon == std::string::npos) colon = search.size();
    add_place(p, search.substr(start, colon - start));
    start = colon + 1;
  }
  const std::string installed = link_dir();
  add_place(p, installed);
  const std::string data_bin = data_path(DATA_BIN_DIR);
  if (!data_bin.empty()) add_place(p, data_bin);
  for (size_t i = 0; i < p.paths.size(); ++i) p.path_list[i] = p.paths[i].c_str();
  p.count = static_cast<int>(p.paths.size());
  snprintf(p.not_found, sizeof p.not_found,
           "Unable to start %s: it is not on PATH, in %s or in %s. Start it by hand.", MONITOR_PROGRAM,
           installed.c_str(), data_bin.empty() ? "$HOME/.orvanekx7/bin" : data_bin.c_str());
}

void report_errno(int fd, int err) {
  ssize_t n;
  do {
    n = write(fd, &err, sizeof err);
  } while (n < 0 && errno == EINTR);
}

// A daemon's start: nothing of the caller's terminal, directory, signal
// state or descriptors, except report_fd (>= 3).
void leave_the_caller(int report_fd) {
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  for (int sig = 1; sig < NSIG; ++sig) sigaction(sig, &dfl, nullptr);
  [[maybe_unused]] const int in_root = chdir("/");  // "/" is always there
  const int null_fd = open("/dev/null", O_RDWR);
  if (null_fd >= 0) {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) dup2(null_fd, fd);
    if (null_fd > STDERR_FILENO) close(null_fd);
  }
  if (report_fd > 3) close_range(3, static_cast<unsigned>(report_fd - 1), 0);
  close_range(static_cast<unsigned>(report_fd + 1), ~0U, 0);
}

// The grandchild: becomes the monitor, or reports why it could not.
[[noreturn]] void exec_monitor(const monitor_places &p, int report_fd) {
  leave_the_caller(report_fd);
  char arg0[] = "kx7mon";
  char *argv[] = {arg0, nullptr};
  int err = ENOENT;
  for (int i = 0; i < p.count; ++i) {
    execve(p.path_list[i], argv, environ);
    if (errno != ENOENT && errno != ENOTDIR) err = errno;
  }
  report_errno(report_fd, err);
  _exit(127);
}

// Starts the monitor in a session of its own; its parent ends at once, so
// no child is left to reap. 0 once it runs, else the error of the start.
// Async-signal-safe.
int start_detached(const monitor_places &p) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return errno;
  const pid_t pid = fork();
  if (pid < 0) {
    const int err = errno;
    close(fds[0]);
    close(fds[1]);
    return err;
  }
  if (pid == 0) {
    close(fds[0]);
    setsid();
    const pid_t grandchild = fork();
    if (grandchild < 0) report_errno(fds[1], errno);
    if (grandchild != 0) _exit(0);
    const int report_fd = fcntl(fds[1], F_DUPFD_CLOEXEC, 3);
    exec_monitor(p, report_fd >= 3 ? report_fd : fds[1]);
  }
  close(fds[1]);
  while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  int err = 0;
  ssize_t n;
  do {
    n = read(fds[0], &err, sizeof err);  // nothing: the monitor's exec closed it
  } while (n < 0 && errno == EINTR);
  close(fds[0]);
  return n == static_cast<ssize_t>(sizeof err) ? err : 0;
}

std::string failure_text(const monitor_places &p, int err) {
  if (err == ENOENT) return p.not_found;
  return std::string("Unable to start ") + MONITOR_PROGRAM + ": " + std::strerror(err) + ". Start it by hand.";
}

// The pause in force: what a signal handler or exit() needs.
volatile sig_atomic_t monitor_stopped = 0;
bool pause_active = false;
bool exit_hook_registered = false;
monitor_places pause_places;
signal_log pause_log;
std::unique_ptr<fatal_signal_hook> pause_hook;

void start_from_handler(int) {
  if (!monitor_stopped) return;
  monitor_stopped = 0;
  if (start_detached(pause_places) == 0) return;
  const char *const parts[] = {pause_places.not_found, nullptr};
  pause_log.write(MONITOR_PROGRAM, parts);
  const size_t len = strnlen(pause_places.not_found, sizeof pause_places.not_found);
  [[maybe_unused]] const ssize_t shown = write(STDERR_FILENO, pause_places.not_found, len);
  [[maybe_unused]] const ssize_t ended = write(STDERR_FILENO, "\n", 1);
}

void restart_at_exit() {
  if (!monitor_stopped) return;
  monitor_stopped = 0;
  std::string why;
  if (kx7_mon_control(1, &why) != 0) fprintf(stderr, "%s\n", why.c_str());
}

}  // namespace

int kx7_mon_control(int start, std::string *why) {
  fflush(nullptr);  // no buffered output written twice by a child
  if (start) {
    monitor_places places;
    find_places(places);
    const int err = start_detached(places);
    if (err == 0) return 0;
    const std::string text = failure_text(places, err);
    write_kx7_app_log(MONITOR_PROGRAM, text.c_str());
    if (why) *why = text;
    return -1;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();
    if (fork() == 0) execlp("pkill", "pkill", "-9", MONITOR_PROGRAM, static_cast<char *>(nullptr));
    _exit(0);
  }
  if (pid > 0) wait_for_child(pid);
  return 0;
}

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
  find_places(pause_places);
  pause_log.prepare();
  if (!exit_hook_registered) {
    std::atexit(restart_at_exit);
    exit_hook_registered = true;
  }
  pause_hook = std::make_unique<fatal_signal_hook>(start_from_handler);
  monitor_stopped = 1;
  stop_monitor_and_wait();
}

monitor_pause::~monitor_pause() { resume(); }

int monitor_pause::resume(std::string *why) {
  if (!owner_) return 0;
  owner_ = false;
  pause_active = false;
  // The hook stays until the monitor runs: a signal meanwhile starts it
  // too (a second monitor ends at once) rather than not at all.
  const int result = monitor_stopped ? kx7_mon_control(1, why) : 0;
  monitor_stopped = 0;
  pause_hook.reset();
  return result;
}

}  // namespace kx7
