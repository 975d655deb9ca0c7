// --help and --version for the installation programs: the help text is the
// one source of each program's manual page.
#pragma once

namespace kx7::inst {

// When the only argument is --help (or -h) or --version, prints the help
// text (a "Usage:" line first) or "NAME (KX7 host suite) VERSION" on standard output and
// ends the program with status 0; otherwise returns.
void answer_help_or_version(int argc, char **argv, const char *name, const char *help);

}  // namespace kx7::inst
