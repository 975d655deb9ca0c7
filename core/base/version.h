// The suite's version, as the build names it, for every program's
// --version.
#pragma once

namespace kx7 {

constexpr const char *SUITE_NAME = "KX7 host suite";

// The project's version from the build ("1.0.1").
const char *suite_version();

// Prints "PROGRAM (KX7 host suite) VERSION" on standard output, the line
// man-page tools read.
void print_version(const char *program);

}  // namespace kx7
