// Small helpers shared by the console's screens.
#pragma once

namespace kx7 {

// One line telling that a screen is not available yet, then waits for Enter.
void show_not_available(const char *screen);

}  // namespace kx7
