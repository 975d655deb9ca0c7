/*
 * Decides from environment variables alone whether a display can be reached, and builds the line
 * printed when none can.
 */
#include "display-check.h"

#include <cstdio>
#include <cstdlib>

namespace kx7 {

namespace {
// A variable set to an empty string counts as unset.
bool set_and_not_empty(const char *name) {
  const char *value = std::getenv(name);
  return value != nullptr && value[0] != '\0';
}
}  // namespace

bool display_available() {
  return set_and_not_empty("QT_QPA_PLATFORM") || set_and_not_empty("DISPLAY") ||
         set_and_not_empty("WAYLAND_DISPLAY");
}

const char *no_display_message(const char *program, const char *instead) {
  // Static buffer: the pointer stays valid after returning, each call overwrites the last text,
  // and snprintf cuts anything past 299 characters.
  static char text[300];
  std::snprintf(text, sizeof text,
                "%s: no display found (DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM are unset); "
                "run it in a graphical session, or use %s",
                program, instead);
  return text;
}

}  // namespace kx7
