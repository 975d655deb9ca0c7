/*
 * Builds version strings from the suite version and a per-program table. version_line and
 * versions_text both look up program_version and add the program's own part only when the table
 * names it.
 */
#include "base/version.h"

#include <cstdio>
#include <cstring>

namespace kx7 {

namespace {
struct own_version {
  const char *program;
  const char *version;
};
constexpr own_version OWN_VERSIONS[] = {{"kx7-console", CONSOLE_VERSION}, {"KX7App", KX7APP_VERSION}};
}  // namespace

const char *suite_version() { return KX7_SUITE_VERSION; }

const char *program_version(const char *program) {
  // Names are matched exactly and case-sensitively against the table's two entries; program must
  // not be null.
  for (const own_version &v : OWN_VERSIONS)
    if (std::strcmp(program, v.program) == 0) return v.version;
  return nullptr;
}

std::string version_line(const char *program) {
  std::string line = std::string(program) + " (" + SUITE_NAME + ") " + suite_version();
  if (const char *own = program_version(program)) line += std::string(", program version ") + own;
  return line;
}

std::string versions_text(const char *program) {
  std::string text = std::string(SUITE_NAME) + " " + suite_version();
  if (const char *own = program_version(program)) text += std::string(", ") + program + " " + own;
  return text;
}

void print_version(const char *program) { std::printf("%s\n", version_line(program).c_str()); }

}  // namespace kx7
