// The terminal's clear-screen sequence, found once and then written
// directly: screens redrawn per block or per poll must not start a
// process each time.
#pragma once

#include <string>

namespace kx7::console {

// What "clear" writes for this terminal, captured the first time (empty
// when it cannot be run).
const std::string &clear_sequence();
// Writes the sequence to standard output.
void write_clear_sequence();

}  // namespace kx7::console
