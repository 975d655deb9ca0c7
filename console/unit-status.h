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
// What a JSON run prints on standard output when it fails: one object (one
// line) with "error" (a word: usage, not_root, no_home, no_installation,
// unit_not_found, unit_not_answering), "message" and "exit_status".
std::string status_error_json(const char *error, const std::string &message, int status);

}  // namespace kx7::console
