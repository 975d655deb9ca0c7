// Reading the mount table: the unit's volume and the installation CD are
// both found through it.
#pragma once

#include <string>

namespace kx7 {

// True when the line names a device under "/dev" mounted at a usable
// mount point; mount_point then holds its second field with the table's
// octal escapes (such as \040 for a blank, \012 for a line end) decoded.
// A mount point that decodes to nothing, holds a NUL byte or is not an
// absolute path is not usable: its command file would land in the root
// or the working directory, or be cut short.
bool unit_candidate(const std::string &line, std::string &mount_point);

// True when the mount table (KX7_MOUNTS or /proc/mounts) lists a volume
// under "/dev" mounted at mount_point (trailing slashes aside).
bool volume_mounted_at(const std::string &mount_point);

}  // namespace kx7
