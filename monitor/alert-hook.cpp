#include "alert-hook.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "app/app-log.h"
#include "base/clock.h"
#include "base/unique-fd.h"
#include "source.h"

extern char **environ;

namespace kx7::mon {

namespace {

constexpr size_t OUTPUT_KEPT = 2048;      // the tail of the hook's output, for the log
constexpr size_t DRAIN_MAX = 64 * 1024;   // read after it ended, at most
constexpr int STEP_MS = 100;              // without a pidfd: how often to look whether it ended

pid_t watcher = -1;              // the monitor's child that runs the hook now; -1 when none
std::vector<hook_event> waiting;  // changes that came while it ran, for the next one
hook_setting waiting_setting;     // the setting they came under
std::string last_refusal;         // said once until a hook starts again

void note_refusal(const std::string &why) {
  if (why == last_refusal) return;
  last_refusal = why;
  write_kx7_app_log(MONITOR_SOURCE, why.c_str());
}

bool ours(const char *entry) {
  return std::strncmp(entry, "KX7_EVENT=", 10) == 0 || std::strncmp(entry, "KX7_CHANNEL=", 12) == 0 ||
         std::strncmp(entry, "KX7_SERIAL=", 11) == 0 || std::strncmp(entry, "KX7_MODEL=", 10) == 0 ||
         std::strncmp(entry, "KX7_UNIT_SERIAL=", 16) == 0 || std::strncmp(entry, "KX7_UNIT_PATH=", 14) == 0 ||
         std::strncmp(entry, "KX7_MESSAGE=", 12) == 0;
}

// The last non-empty line of the output, control characters as blanks.
std::string last_line(const std::string &out) {
  const size_t end = out.find_last_not_of("\r\n");
  if (end == std::string::npos) return "";
  const size_t newline = out.rfind('\n', end);
  const size_t start = newline == std::string::npos ? 0 : newline + 1;
  std::string line = out.substr(start, end + 1 - start);
  for (char &c : line)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
  return line;
}

void keep_tail(std::string &out) {
  if (out.size() > 2 * OUTPUT_KEPT) out.erase(0, out.size() - OUTPUT_KEPT);
}

// In the hook's process: its own process group (so a time limit stops what
// it started too), input from /dev/null, output into the watcher's pipe.
[[noreturn]] void exec_hook(const char *path, char *const argv[], char *const envp[], int out_fd) {
  setpgid(0, 0);
  const int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (null >= 0) dup2(null, STDIN_FILENO);
  dup2(out_fd, STDOUT_FILENO);
  dup2(out_fd, STDERR_FILENO);
  execve(path, argv, envp);
  const char *why = std::strerror(errno);
  const char lead[] = "cannot run it: ";
  (void)!write(STDERR_FILENO, lead, sizeof lead - 1);
  (void)!write(STDERR_FILENO, why, std::strlen(why));
  _exit(127);
}

// Follows the hook until it ends or its time is up; its wait status, or -1
// when it was stopped at the limit. Its output's tail goes into *out.
int follow_hook(pid_t pid, int out_fd, double seconds, std::string *out) {
  // Through syscall(2): this glibc's <sys/pidfd.h> lacks C linkage for C++.
  // Without it (an old kernel) the wait below looks every STEP_MS instead.
  const unique_fd ended(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
  const long long deadline = monotonic_ms() + static_cast<long long>(seconds * 1000);
  bool eof = false;
  char buf[4096];
  for (;;) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      fcntl(out_fd, F_SETFL, O_NONBLOCK);  // what it wrote before ending, not what its leftovers write
      for (size_t taken = 0; !eof && taken < DRAIN_MAX;) {
        const ssize_t n = read(out_fd, buf, sizeof buf);
        if (n <= 0) break;
        out->append(buf, static_cast<size_t>(n));
        taken += static_cast<size_t>(n);
        keep_tail(*out);
      }
      return status;
    }
    const long long left = deadline - monotonic_ms();
    if (left <= 0) {
      kill(-pid, SIGKILL);
      kill(pid, SIGKILL);
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      return -1;
    }
    struct pollfd p[2];
    nfds_t n = 0;
    if (!eof) p[n++] = {out_fd, POLLIN, 0};
    if (ended.valid()) p[n++] = {ended.get(), POLLIN, 0};
    const int wait_ms = static_cast<int>(ended.valid() ? left : std::min<long long>(left, STEP_MS));
    if (poll(p, n, wait_ms) > 0 && !eof && (p[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      const ssize_t got = read(out_fd, buf, sizeof buf);
      if (got > 0) {
        out->append(buf, static_cast<size_t>(got));
        keep_tail(*out);
      } else if (got == 0 || errno != EINTR) {
        eof = true;
      }
    }
  }
}

void log_outcome(const hook_setting &s, const hook_event &e, int status, const std::string &out) {
  char text[1200];
  const std::string line = last_line(out);
  const std::string tail = line.empty() ? "" : ": " + line.substr(0, 400);
  if (status == -1) {
    std::snprintf(text, sizeof text, "alert hook %.300s for %s stopped: it did not end within %g seconds%s",
                  s.path.c_str(), e.event.c_str(), s.seconds, tail.c_str());
  } else if (WIFSIGNALED(status)) {
    std::snprintf(text, sizeof text, "alert hook %.300s for %s ended by signal %d (%s)%s", s.path.c_str(),
                  e.event.c_str(), WTERMSIG(status), strsignal(WTERMSIG(status)), tail.c_str());
  } else if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
    std::snprintf(text, sizeof text, "alert hook %.300s for %s failed with exit status %d%s", s.path.c_str(),
                  e.event.c_str(), WEXITSTATUS(status), tail.c_str());
  } else {
    return;
  }
  write_kx7_app_log(MONITOR_SOURCE, text);
}

// One run of the hook, followed to its end or its time limit.
void run_one(const hook_setting &s, const hook_event &e) {
  std::vector<std::string> env;
  for (char **p = environ; p != nullptr && *p != nullptr; ++p)
    if (!ours(*p)) env.emplace_back(*p);
  for (std::string &v : hook_variables(e)) env.push_back(std::move(v));
  std::vector<char *> envp;
  for (std::string &v : env) envp.push_back(v.data());
  envp.push_back(nullptr);
  std::string path = s.path;
  std::string word = e.event;
  char *const argv[] = {path.data(), word.data(), nullptr};

  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    write_kx7_app_log(MONITOR_SOURCE, ("alert hook not run: " + std::string(std::strerror(errno))).c_str());
    return;
  }
  const pid_t pid = fork();
  if (pid == 0) exec_hook(path.c_str(), argv, envp.data(), fds[1]);
  close(fds[1]);
  const unique_fd output(fds[0]);
  if (pid < 0) {
    write_kx7_app_log(MONITOR_SOURCE, ("alert hook not run: " + std::string(std::strerror(errno))).c_str());
    return;
  }
  setpgid(pid, pid);  // as the hook does itself: whichever runs first
  std::string out;
  const int status = follow_hook(pid, output.get(), s.seconds, &out);
  log_outcome(s, e, status, out);
}

// The watcher: a child of the monitor that runs the hook for each event in
// turn. It keeps nothing of the monitor's open, so the monitor's lock ends
// with the monitor, and ends by the default action of a stop signal.
[[noreturn]] void watch_hooks(const hook_setting &s, const std::vector<hook_event> &events) {
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) signal(sig, SIG_DFL);
  close_range(3, ~0U, 0);
  for (const hook_event &e : events) run_one(s, e);
  _exit(0);
}

}  // namespace

std::vector<std::string> hook_variables(const hook_event &e) {
  return {
      "KX7_EVENT=" + e.event,
      "KX7_CHANNEL=" + (e.channel > 0 ? std::to_string(e.channel) : std::string()),
      "KX7_SERIAL=" + e.serial,
      "KX7_MODEL=" + e.model,
      "KX7_UNIT_SERIAL=" + e.unit_serial,
      "KX7_UNIT_PATH=" + e.unit_path,
      "KX7_MESSAGE=" + e.message,
  };
}

namespace {

// Starts a watcher for the events; false (logged) when no process could be made.
bool start_watcher(const hook_setting &setting, const std::vector<hook_event> &events) {
  const pid_t pid = fork();
  if (pid < 0) {
    note_refusal("alert hook " + setting.path + " not run: " + std::strerror(errno));
    return false;
  }
  if (pid == 0) watch_hooks(setting, events);
  watcher = pid;
  last_refusal.clear();
  return true;
}

bool watcher_running() {
  if (watcher < 0) return false;
  pid_t got;
  do {
    got = waitpid(watcher, nullptr, WNOHANG);
  } while (got < 0 && errno == EINTR);
  if (got == 0) return true;
  watcher = -1;  // ended (or no longer ours to wait for)
  return false;
}

}  // namespace

size_t reap_alert_hooks() {
  if (!watcher_running() && !waiting.empty()) {
    std::vector<hook_event> next;
    next.swap(waiting);
    start_watcher(waiting_setting, next);
  }
  return (watcher >= 0 ? 1 : 0) + waiting.size();
}

bool start_alert_hook(const hook_setting &setting, const std::vector<hook_event> &events) {
  if (setting.path.empty() || events.empty()) return false;
  reap_alert_hooks();
  if (watcher < 0) return start_watcher(setting, events);
  waiting_setting = setting;
  size_t dropped = 0;
  for (const hook_event &e : events) {
    if (waiting.size() < MAX_WAITING_HOOK_EVENTS)
      waiting.push_back(e);
    else
      ++dropped;
  }
  if (dropped == 0) return true;
  note_refusal("alert hook " + setting.path + " still running with " + std::to_string(MAX_WAITING_HOOK_EVENTS) +
               " changes waiting for it; later changes are not run");
  return false;
}

bool run_alert_hook(const std::vector<hook_event> &events) {
  if (events.empty()) return false;
  hook_setting setting;
  std::string why;
  if (!load_hook_setting(&setting, &why)) {
    note_refusal(why + "; no alert hook is run");
    return false;
  }
  return start_alert_hook(setting, events);
}

}  // namespace kx7::mon
