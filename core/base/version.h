// The versions every program tells: the suite's, as the build names it
// (set once, in the top CMakeLists.txt's project() line), and the program's
// own where it has one (the console's header line, KX7App's About page).
#pragma once

#include <string>

namespace kx7 {

constexpr const char *SUITE_NAME = "KX7 host suite";
constexpr const char *CONSOLE_VERSION = "1.00.01";  // kx7-console's own
constexpr const char *KX7APP_VERSION = "1.00.26";   // KX7App's own

// The project's version from the build ("1.0.1").
const char *suite_version();
// The program's own version, or nullptr for one that has the suite's only.
const char *program_version(const char *program);

// "PROGRAM (KX7 host suite) 1.0.1", followed by ", program version
// 1.00.01" for a program with a version of its own: the line man-page
// tools read.
std::string version_line(const char *program);
// "KX7 host suite 1.0.1, PROGRAM 1.00.26" (or without the program's part):
// both versions in words, for a tooltip.
std::string versions_text(const char *program);
// Prints version_line and a line end on standard output.
void print_version(const char *program);

}  // namespace kx7
