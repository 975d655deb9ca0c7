#include "child.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/child.h"
#include "base/clock.h"
#include "base/detached-start.h"

extern char **environ;

namespace kx7::inst {

namespace {

constexpr int REAP_STEP_MS = 10;
// A killed child's own children may keep its pipes open: it is reaped
// within this, whatever they do.
constexpr long REAP_LIMIT_MS = 5000;
// A child that closed its output at its limit may still be ending.
constexpr long END_GRACE_MS = 100;

std::vector<char *> arg_pointers(const std::vector<std::string> &argv) {
  std::vector<char *> out;
  for (const std::string &a : argv) out.push_back(const_cast<char *>(a.c_str()));
  out.push_back(nullptr);
  return out;
}

// Ours, with each NAME=value of extra in place of the variable of that name.
std::vector<std::string> child_environment(const std::vector<std::string> &extra) {
  std::vector<std::string> out;
  for (char **e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    bool replaced = false;
    for (const std::string &x : extra) {
      const size_t name_end = x.find('=');
      replaced = replaced || (name_end != std::string::npos && entry.compare(0, name_end + 1, x, 0, name_end + 1) == 0);
    }
    if (!replaced) out.push_back(entry);
  }
  out.insert(out.end(), extra.begin(), extra.end());
  return out;
}

struct Pipe {
  int fd[2] = {-1, -1};
  bool open() { return ::pipe2(fd, O_CLOEXEC) == 0; }
  void close_end(int i) {
    if (fd[i] >= 0) ::close(fd[i]);
    fd[i] = -1;
  }
  ~Pipe() {
    close_end(0);
    close_end(1);
  }
};

// How long poll may wait: the rest of the time limit, or for ever.
int poll_wait(int64_t deadline) {
  if (deadline < 0) return -1;
  const int64_t left = deadline - monotonic_ms();
  return left <= 0 ? 0 : static_cast<int>(left);
}

// Feeds the input and drains both outputs together, so a child that writes
// much before it reads cannot stall either side. False when the time limit
// or the output limit ended it first.
bool exchange(Pipe &in, Pipe &out, Pipe &err, const RunOptions &o, int64_t deadline, RunResult *r) {
  const std::string *input = o.input;
  size_t sent = 0;
  if (input == nullptr || input->empty()) in.close_end(1);
  char buffer[65536];
  for (;;) {
    pollfd fds[3] = {{in.fd[1], POLLOUT, 0}, {out.fd[0], POLLIN, 0}, {err.fd[0], POLLIN, 0}};
    if (fds[0].fd < 0 && fds[1].fd < 0 && fds[2].fd < 0) return true;
    const int ready = ::poll(fds, 3, poll_wait(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return true;
    if (ready == 0) {
      r->timed_out = true;
      return false;
    }
    if (fds[0].revents != 0) {
      const ssize_t n = ::write(in.fd[1], input->data() + sent, input->size() - sent);
      if (n > 0) sent += static_cast<size_t>(n);
      if (n < 0 && errno != EINTR && errno != EAGAIN) sent = input->size();  // it stopped reading
      if (sent == input->size()) in.close_end(1);
    }
    for (int i = 1; i <= 2; ++i) {
      if (fds[i].revents == 0) continue;
      Pipe &p = i == 1 ? out : err;
      std::string &text = i == 1 ? r->out : r->err;
      const ssize_t n = ::read(p.fd[0], buffer, sizeof buffer);
      if (n > 0)
        text.append(buffer, static_cast<size_t>(n));
      else if (n == 0 || errno != EINTR)
        p.close_end(0);
      if (text.size() > o.max_output) {
        r->overflowed = true;
        return false;
      }
    }
  }
}

// Ignores SIGPIPE for its lifetime: a child that stops reading its input
// must not end this program.
class IgnorePipeSignal {
 public:
  IgnorePipeSignal() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &old_);
  }
  ~IgnorePipeSignal() { ::sigaction(SIGPIPE, &old_, nullptr); }

 private:
  struct sigaction old_ {};
};

// Starts argv[0]: with capture its input is in (when there is input) or
// /dev/null and its output goes to out and err; without, it shares this
// program's streams. posix_spawn's result.
int spawn(const std::vector<std::string> &argv, const std::vector<std::string> &env, const Pipe &in, const Pipe &out,
          const Pipe &err, bool input, bool capture, pid_t *pid) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (input)
    posix_spawn_file_actions_adddup2(&actions, in.fd[0], 0);
  else if (capture)
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (capture) {
    posix_spawn_file_actions_adddup2(&actions, out.fd[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err.fd[1], 2);
  }
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // The child starts with the default action for every signal (an ignored
  // SIGPIPE would otherwise be inherited) and none held.
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  std::fflush(nullptr);
  std::vector<char *> args = arg_pointers(argv);
  std::vector<char *> envp = arg_pointers(env);
  const int rc = ::posix_spawnp(pid, args[0], &actions, &attr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  return rc;
}

void set_status(int status, RunResult *r) {
  r->signalled = status != -1 && WIFSIGNALED(status);
  r->status = status == -1 ? -1 : r->signalled ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

RunResult run(const std::vector<std::string> &argv, const RunOptions &o, bool capture) {
  RunResult r;
  Pipe in, out, err;
  if ((o.input != nullptr && !in.open()) || (capture && (!out.open() || !err.open()))) {
    r.error = std::string("pipe: ") + std::strerror(errno);
    return r;
  }
  const int64_t deadline = o.time_limit_ms < 0 ? -1 : monotonic_ms() + o.time_limit_ms;
  pid_t pid = -1;
  const int rc = spawn(argv, child_environment(o.env), in, out, err, o.input != nullptr, capture, &pid);
  if (rc != 0) {
    r.error = argv[0] + ": " + std::strerror(rc);
    return r;
  }
  r.started = true;
  // Never a write that waits: the child may be waiting for us to read.
  if (in.fd[1] >= 0) ::fcntl(in.fd[1], F_SETFL, ::fcntl(in.fd[1], F_GETFL) | O_NONBLOCK);
  in.close_end(0);
  out.close_end(1);
  err.close_end(1);
  bool ended_by_itself = true;
  if (capture) {
    IgnorePipeSignal guard;
    ended_by_itself = exchange(in, out, err, o, deadline, &r);
  }
  if (!ended_by_itself) ::kill(pid, SIGKILL);
  int status = -1;
  if (deadline < 0 && ended_by_itself) {
    status = wait_for_child(pid);
  } else {
    const long left = ended_by_itself ? std::max<long>(poll_wait(deadline), END_GRACE_MS) : REAP_LIMIT_MS;
    if (wait_child_limited(pid, left, REAP_STEP_MS, &status) == child_wait::killed) r.timed_out = true;
  }
  set_status(status, &r);
  return r;
}

}  // namespace

RunResult run_program(const std::vector<std::string> &argv) { return run(argv, {}, false); }

RunResult run_capture(const std::vector<std::string> &argv, const RunOptions &options) {
  return run(argv, options, true);
}

std::string run_failure(const RunResult &r, const std::string &name) {
  if (!r.started) return name + " could not be run: " + r.error;
  if (r.timed_out) return name + " did not end in time and was stopped";
  if (r.overflowed) return name + " wrote more than expected and was stopped";
  std::string why = name + " ended with status " + std::to_string(r.status);
  if (!r.err.empty()) why += ": " + r.err.substr(0, r.err.find('\n'));
  return why;
}

bool start_detached(const std::vector<std::string> &argv, const std::string &fallback_dir, std::string *why) {
  // Everything the children need is made before fork: after it, only
  // async-signal-safe calls (the caller may have threads).
  const std::vector<std::string> places = program_places(argv[0].c_str(), {fallback_dir});
  std::vector<const char *> paths;
  for (const std::string &place : places) paths.push_back(place.c_str());
  std::vector<char *> args = arg_pointers(argv);
  std::fflush(nullptr);
  const int error = kx7::start_detached(paths.data(), static_cast<int>(paths.size()), args.data());
  if (error != 0) *why = argv[0] + ": " + std::strerror(error);
  return error == 0;
}

}  // namespace kx7::inst
