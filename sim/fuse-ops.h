// The file system operations of the unit's volume.
#pragma once

#define FUSE_USE_VERSION 31
#include <fuse.h>

namespace kx7::sim {

fuse_operations volume_operations();

}  // namespace kx7::sim
