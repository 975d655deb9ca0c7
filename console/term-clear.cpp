// The clear-screen sequence: "clear" is run once with its output captured,
// so it answers for the terminal in TERM exactly as it would on each call.
#include "term-clear.h"

#include <fcntl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace kx7::console {

namespace {

constexpr size_t SEQUENCE_MAX = 256;

std::string capture_clear() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return {};
  fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], STDOUT_FILENO);
    execlp("clear", "clear", static_cast<char *>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  std::string out;
  char buf[SEQUENCE_MAX];
  for (;;) {
    const ssize_t n = read(fds[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (out.size() < SEQUENCE_MAX) out.append(buf, static_cast<size_t>(n));
  }
  close(fds[0]);
  if (pid < 0) return {};
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  return out.substr(0, SEQUENCE_MAX);
}

}  // namespace

const std::string &clear_sequence() {
  static const std::string sequence = capture_clear();
  return sequence;
}

void write_clear_sequence() {
  const std::string &s = clear_sequence();
  fwrite(s.data(), 1, s.size(), stdout);
  fflush(stdout);
}

}  // namespace kx7::console
