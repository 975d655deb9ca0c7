// Whether a graphical program can open a window at all. Qt aborts with a
// core dump when it finds no display, so the programs ask first and leave
// with a plain message instead. No Qt here: the installer shares it.
#pragma once

namespace kx7 {

// True when QT_QPA_PLATFORM, DISPLAY or WAYLAND_DISPLAY is set and not empty.
bool display_available();
// The line a graphical program prints when there is no display, naming the
// program to use instead.
const char *no_display_message(const char *program, const char *instead = "kx7-console");

}  // namespace kx7
