#include "base/detached-start.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

extern char **environ;

namespace kx7 {

namespace {

constexpr const char *DEFAULT_SEARCH_PATH = "/bin:/usr/bin";

void report_errno(int fd, int err) {
  ssize_t n;
  do {
    n = write(fd, &err, sizeof err);
  } while (n < 0 && errno == EINTR);
}

// Nothing of the caller's terminal, directory, signal state or descriptors
// is kept, except report_fd (>= 3).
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

// The grandchild: becomes the program, or reports why it could not.
[[noreturn]] void exec_first(const char *const paths[], int count, char *const argv[], int report_fd) {
  leave_the_caller(report_fd);
  int err = ENOENT;
  for (int i = 0; i < count; ++i) {
    execve(paths[i], argv, environ);
    if (errno != ENOENT && errno != ENOTDIR) err = errno;
  }
  report_errno(report_fd, err);
  _exit(127);
}

}  // namespace

std::vector<std::string> program_places(const char *name, const std::vector<std::string> &extra_dirs) {
  std::vector<std::string> places;
  const auto add = [&](const std::string &dir) { places.push_back((dir.empty() ? "." : dir) + "/" + name); };
  const char *path = std::getenv("PATH");
  const std::string search = path ? path : DEFAULT_SEARCH_PATH;
  for (size_t start = 0; start <= search.size();) {
    size_t colon = search.find(':', start);
    if (colon == std::string::npos) colon = search.size();
    add(search.substr(start, colon - start));
    start = colon + 1;
  }
  for (const std::string &dir : extra_dirs)
    if (!dir.empty()) add(dir);
  return places;
}

int start_detached(const char *const paths[], int count, char *const argv[]) {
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
    exec_first(paths, count, argv, report_fd >= 3 ? report_fd : fds[1]);
  }
  close(fds[1]);
  while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  int err = 0;
  ssize_t n;
  do {
    n = read(fds[0], &err, sizeof err);  // nothing: the program's exec closed it
  } while (n < 0 && errno == EINTR);
  close(fds[0]);
  return n == static_cast<ssize_t>(sizeof err) ? err : 0;
}

namespace {

// What the watched start's pipe carries: the start's errno from the
// program's process, the exit status from the one that watches it.
struct watch_report {
  int kind;
  int value;
};
constexpr int REPORT_START_ERROR = 1;
constexpr int REPORT_ENDED = 2;
constexpr int WATCH_STEP_MS = 10;

void send_report(int fd, int kind, int value) {
  const watch_report report{kind, value};
  ssize_t n;
  do {
    n = write(fd, &report, sizeof report);
  } while (n < 0 && errno == EINTR);
}

// Waits for child pid at most limit_ms, looking every step and sleeping
// between; true with its wait status once it ended, false while it runs on
// (it is left running).
bool ended_within(pid_t pid, int limit_ms, int *status) {
  const struct timespec step = {0, WATCH_STEP_MS * 1000L * 1000L};
  for (int waited = 0;; waited += WATCH_STEP_MS) {
    const pid_t got = waitpid(pid, status, WNOHANG);
    if (got == pid) return true;
    if (got < 0 && errno != EINTR) return false;
    if (waited >= limit_ms) return false;
    nanosleep(&step, nullptr);
  }
}

[[noreturn]] void exec_watched(const char *const paths[], int count, char *const argv[], int report_fd) {
  leave_the_caller(report_fd);
  int err = ENOENT;
  for (int i = 0; i < count; ++i) {
    execve(paths[i], argv, environ);
    if (errno != ENOENT && errno != ENOTDIR) err = errno;
  }
  send_report(report_fd, REPORT_START_ERROR, err);
  _exit(127);
}

// The watcher, in a session of its own: starts the program, and reports its
// end if it comes within wait_ms.
[[noreturn]] void watch(const char *const paths[], int count, char *const argv[], int wait_ms, int report_fd) {
  setsid();
  const pid_t program = fork();
  if (program < 0) {
    send_report(report_fd, REPORT_START_ERROR, errno);
    _exit(0);
  }
  if (program == 0) {
    const int fd = fcntl(report_fd, F_DUPFD_CLOEXEC, 3);
    exec_watched(paths, count, argv, fd >= 3 ? fd : report_fd);
  }
  int status = 0;
  if (ended_within(program, wait_ms, &status))
    send_report(report_fd, REPORT_ENDED, WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
  _exit(0);
}

}  // namespace

watched_start start_detached_watched(const char *const paths[], int count, char *const argv[], int wait_ms) {
  watched_start outcome;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    outcome.start_error = errno;
    return outcome;
  }
  std::fflush(nullptr);  // no buffered output written twice by a child
  const pid_t pid = fork();
  if (pid < 0) {
    outcome.start_error = errno;
    close(fds[0]);
    close(fds[1]);
    return outcome;
  }
  if (pid == 0) {
    close(fds[0]);
    watch(paths, count, argv, wait_ms, fds[1]);
  }
  close(fds[1]);
  watch_report report{};
  ssize_t n;
  // Until both the program's exec and the watcher have closed the pipe.
  while ((n = read(fds[0], &report, sizeof report)) != 0) {
    if (n < 0 && errno == EINTR) continue;
    if (n != static_cast<ssize_t>(sizeof report)) break;
    if (report.kind == REPORT_START_ERROR) outcome.start_error = report.value;
    if (report.kind == REPORT_ENDED) {
      outcome.ended = true;
      outcome.exit_status = report.value;
    }
  }
  close(fds[0]);
  while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  return outcome;
}

}  // namespace kx7
