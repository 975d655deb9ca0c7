// The launcher's choices: which program a link name runs, and the library
// path the program gets.
#pragma once

#include <string>

namespace kx7::inst {

// True for the names the launcher runs a program under (KX7App, kx7mon,
// kx7-console); its own name and every other one are not.
bool launchable_name(const std::string &name);
// LD_LIBRARY_PATH for the program: the old value with /usr/local/lib after
// it, or /usr/local/lib alone when there is none (an empty element would
// put the current directory on a root program's library path).
std::string launch_library_path(const char *old_value);
// Whether the file at path is the program at other by what it is, not by
// its name: the same file (through any link) or a byte-for-byte copy. The
// launcher never runs itself so, which would start it again without end.
bool same_program(const std::string &path, const std::string &other);

}  // namespace kx7::inst
