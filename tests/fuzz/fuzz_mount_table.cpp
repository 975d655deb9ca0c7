// One mount-table line, as a hostile or broken table may hold it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "mount-table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string line(reinterpret_cast<const char *>(data), size);
  std::string mount_point;
  if (kx7::unit_candidate(line, mount_point) && mount_point.empty()) __builtin_trap();
  return 0;
}
