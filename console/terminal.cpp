#include "terminal.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "base/child.h"

namespace kx7::console {

namespace {
constexpr const char *PRESS_ENTER = "    Press Enter to continue. ";
}  // namespace

void wait_for_enter() {
  fflush(stdout);
  // Read from the descriptor, not through stdio, so that no typed text is
  // left behind in a buffer. A descriptor left non-blocking is waited on in
  // poll rather than spun on.
  for (;;) {
    char c = 0;
    const ssize_t n = read(STDIN_FILENO, &c, 1);
    if (n == 1) {
      if (c == '\n' || c == '\r') return;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      struct pollfd pfd = {STDIN_FILENO, POLLIN, 0};
      poll(&pfd, 1, -1);
      continue;
    }
    return;  // end of input or an error
  }
}

void press_enter_to_continue() {
  fputs(PRESS_ENTER, stdout);
  wait_for_enter();
}

int display_text_file_console(const char *path) {
  if (path == nullptr) return -1;
  fputs("\n    The file will be displayed using \"less\"\n", stdout);
  fputs("    Use the up/down arrow keys to scroll, 'q' to exit.\n", stdout);
  fputs("    Press enter to view.\n", stdout);
  wait_for_enter();
  // "--": a file name that begins with '-' is never taken for an option.
  char *const argv[] = {const_cast<char *>("less"), const_cast<char *>("--"), const_cast<char *>(path), nullptr};
  const int status = run_and_wait(argv);
  return status < 0 || (WIFEXITED(status) && WEXITSTATUS(status) == 127) ? -1 : 0;
}

}  // namespace kx7::console
