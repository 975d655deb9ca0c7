// --help and --version for the installation programs: the help text is the
// one source of each program's manual page.
#pragma once

#include <span>

#include "base/completion-table.h"

namespace kx7::inst {

// What a program takes besides --help and --version, for the shell's
// completion: its options and its positional argument (nullptr: none).
struct program_args {
  std::span<const option_spec> options = {};
  const char *argument = nullptr;
};

// When the only argument is --help (or -h) or --version, prints the help
// text (a "Usage:" line first) or "NAME (KX7 host suite) VERSION" on standard output and
// ends the program with status 0; when it is --completion-table, prints
// the table of args with those three options. Otherwise returns.
void answer_help_or_version(int argc, char **argv, const char *name, const char *help,
                            const program_args &args = {});

}  // namespace kx7::inst
