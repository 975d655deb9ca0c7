// The unit's state for scripts and monitoring systems: aligned text, or one
// JSON object with stable field names.
#pragma once

#include <string>

#include "link/kx7.h"

namespace kx7::console {

// Reads the array buffer, and the configuration unless the search's copy
// is current; false when either cannot be read (nothing is printed then).
bool read_unit_status(_kx7info *info);
// The state as last read, as text lines or as a JSON object (one line).
std::string unit_status_text(const _kx7info *info);
std::string unit_status_json(const _kx7info *info);

}  // namespace kx7::console
