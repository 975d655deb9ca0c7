// Small helpers shared by the console's screens.
#include "screen.h"

#include <cstdio>

#include "general-functions.h"

namespace kx7 {

void show_not_available(const char *screen) {
  printf("    %s: this screen is not available yet.\n", screen);
  wait_for_enter();
}

}  // namespace kx7
