// Exit statuses of the command-line mode besides 0 and an action's own,
// shared by the command line and its actions.
#pragma once

namespace kx7::console {

constexpr int EXIT_REFUSED = 1;   // not root, no HOME, no installation
constexpr int EXIT_USAGE = 2;     // a command line that cannot be carried out: an invalid argument, a missing
                                  // or unsound value, options that do not go together
constexpr int EXIT_FAILED = 255;  // -1: unit not found, not answering, refused

// The status for "go on" where a function may also end the program.
constexpr int GO_ON = -1;

}  // namespace kx7::console
