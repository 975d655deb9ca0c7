// Small helpers shared by the console's screens.
#include "screen.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace kx7 {

void wait_for_enter() {
  fflush(stdout);
  // Read from the descriptor, as the keyboard layer does, so that no typed
  // text is left behind in a stdio buffer.
  for (;;) {
    char c = 0;
    const ssize_t n = read(STDIN_FILENO, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || c == '\n' || c == '\r') return;
  }
}

void show_not_available(const char *screen) {
  printf("    %s: this screen is not available yet.\n", screen);
  wait_for_enter();
}

}  // namespace kx7
