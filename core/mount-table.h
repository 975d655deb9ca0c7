// Reading one line of a mount table.
#pragma once

#include <string>

namespace kx7 {

// True when the line names a device under "/dev"; mount_point then holds its
// second field with the table's octal escapes (such as \040 for a blank) decoded.
bool unit_candidate(const std::string &line, std::string &mount_point);

}  // namespace kx7
