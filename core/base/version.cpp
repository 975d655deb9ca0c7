#include "base/version.h"

#include <cstdio>

namespace kx7 {

const char *suite_version() { return KX7_SUITE_VERSION; }

void print_version(const char *program) { std::printf("%s (%s) %s\n", program, SUITE_NAME, suite_version()); }

}  // namespace kx7
