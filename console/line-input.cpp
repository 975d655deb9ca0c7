#include "line-input.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "base/text.h"
#include "kb.h"

namespace kx7::console {

namespace {

// One byte, or -1 at end of input or on an error. Read from the descriptor,
// one byte at a time, so that nothing past the line end is taken from a
// pipe; a descriptor left non-blocking is waited on in poll.
int read_line_byte() {
  for (;;) {
    unsigned char c = 0;
    const ssize_t n = read(STDIN_FILENO, &c, 1);
    if (n == 1) return c;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      pollfd pfd{STDIN_FILENO, POLLIN, 0};
      poll(&pfd, 1, -1);
      continue;
    }
    return -1;
  }
}

}  // namespace

bool has_control_char(std::string_view text) {
  for (const char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7f) return true;
  }
  return false;
}

std::string read_answer_line(size_t max) {
  fflush(stdout);
  std::string line;
  // A few bytes past the limit show whether a character would be cut in two.
  const size_t keep = max + 4;
  for (;;) {
    const int c = read_line_byte();
    if (c < 0) {
      if (line.empty()) quit_at_prompt();
      break;  // a last line without its line end
    }
    if (c == '\n') break;
    if (line.size() < keep) line += static_cast<char>(c);
  }
  line.resize(utf8_prefix_length(line, max));
  return line;
}

}  // namespace kx7::console
