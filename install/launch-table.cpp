#include "launch-table.h"

#include "layout.h"

namespace kx7::inst {

bool launchable_name(const std::string &name) {
  for (const char *program : PROGRAM_NAMES)
    if (name == program) return true;
  return false;
}

std::string launch_library_path(const char *old_value) {
  if (old_value == nullptr || old_value[0] == '\0') return LIBRARY_PATH;
  return std::string(old_value) + ':' + LIBRARY_PATH;
}

}  // namespace kx7::inst
