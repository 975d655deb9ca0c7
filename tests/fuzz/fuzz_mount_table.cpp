// One mount-table line, as a hostile or broken table may hold it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "link/mount-table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string line(reinterpret_cast<const char *>(data), size);
  std::string mount_point;
  // A usable mount point only: never empty (the command file would land in
  // the root), never cut by a NUL, never relative to the working directory.
  if (kx7::unit_candidate(line, mount_point) &&
      (mount_point.empty() || mount_point[0] != '/' || mount_point.find('\0') != std::string::npos))
    __builtin_trap();
  return 0;
}
