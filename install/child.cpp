#include "child.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "base/child.h"
#include "base/detached-start.h"

extern char **environ;

namespace kx7::inst {

namespace {

std::vector<char *> arg_pointers(const std::vector<std::string> &argv) {
  std::vector<char *> out;
  for (const std::string &a : argv) out.push_back(const_cast<char *>(a.c_str()));
  out.push_back(nullptr);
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

// Feeds the input and drains both outputs together, so a child that writes
// much before it reads cannot stall either side.
void exchange(Pipe &in, Pipe &out, Pipe &err, const std::string *input, RunResult *r) {
  size_t sent = 0;
  if (input == nullptr || input->empty()) in.close_end(1);
  char buffer[4096];
  for (;;) {
    pollfd fds[3] = {{in.fd[1], POLLOUT, 0}, {out.fd[0], POLLIN, 0}, {err.fd[0], POLLIN, 0}};
    if (fds[0].fd < 0 && fds[1].fd < 0 && fds[2].fd < 0) return;
    if (::poll(fds, 3, -1) < 0) {
      if (errno == EINTR) continue;
      return;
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
      const ssize_t n = ::read(p.fd[0], buffer, sizeof buffer);
      if (n > 0)
        (i == 1 ? r->out : r->err).append(buffer, static_cast<size_t>(n));
      else if (n == 0 || errno != EINTR)
        p.close_end(0);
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
int spawn(const std::vector<std::string> &argv, const Pipe &in, const Pipe &out, const Pipe &err, bool input,
          bool capture, pid_t *pid) {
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
  // SIGPIPE would otherwise be inherited).
  sigset_t all;
  sigfillset(&all);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
  std::fflush(nullptr);
  std::vector<char *> args = arg_pointers(argv);
  const int rc = ::posix_spawnp(pid, args[0], &actions, &attr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  return rc;
}

RunResult run(const std::vector<std::string> &argv, const std::string *input, bool capture) {
  RunResult r;
  Pipe in, out, err;
  if ((input != nullptr && !in.open()) || (capture && (!out.open() || !err.open()))) {
    r.error = std::string("pipe: ") + std::strerror(errno);
    return r;
  }
  pid_t pid = -1;
  const int rc = spawn(argv, in, out, err, input != nullptr, capture, &pid);
  if (rc != 0) {
    r.error = argv[0] + ": " + std::strerror(rc);
    return r;
  }
  r.started = true;
  in.close_end(0);
  out.close_end(1);
  err.close_end(1);
  {
    IgnorePipeSignal guard;
    exchange(in, out, err, input, &r);
  }
  const int status = wait_for_child(pid);
  r.signalled = status != -1 && WIFSIGNALED(status);
  r.status = status == -1 ? -1 : r.signalled ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
  return r;
}

}  // namespace

RunResult run_program(const std::vector<std::string> &argv) { return run(argv, nullptr, false); }

RunResult run_capture(const std::vector<std::string> &argv, const std::string *input) {
  return run(argv, input, true);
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
