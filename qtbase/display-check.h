// Whether a graphical program can open a window at all. Qt aborts with a
// core dump when it finds no display, no plugin for the platform asked for,
// or an X display that does not answer; the programs ask first and leave
// with a plain message instead. No Qt here: the installer shares it.
#pragma once

#include <string>

namespace kx7 {

// True when QT_QPA_PLATFORM, DISPLAY or WAYLAND_DISPLAY is set and not empty.
bool display_available();
// The line a graphical program prints when there is no display, naming the
// program to use instead.
const char *no_display_message(const char *program, const char *instead = "kx7-console");

// What Qt would fail on, as the line to print, or "" when it can start:
// no display named at all; no installed plugin for any platform asked for
// (platform: Qt's -platform argument, else QT_QPA_PLATFORM, else the
// default); an X display (display: Qt's -display argument, else DISPLAY) or
// Wayland socket that does not accept a connection. One connection attempt
// at most, so it costs next to nothing before a window that will connect
// anyway.
std::string display_problem(const char *program, const char *platform = nullptr, const char *display = nullptr);

}  // namespace kx7
