// Small helpers shared by the console's screens.
#pragma once

namespace kx7 {

// Waits for Enter in line mode and drops the rest of the typed line.
void wait_for_enter();
// One line telling that a screen is not available yet, then waits for Enter.
void show_not_available(const char *screen);

}  // namespace kx7
