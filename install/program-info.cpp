/*
 * Answers a single --help, -h, --version or completion-table request and ends the program with
 * status 0. Any other argument list returns, so the caller parses its own options.
 */
#include "program-info.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/version.h"

namespace kx7::inst {

namespace {

// Listed in every completion table, ahead of the program's own options.
constexpr option_spec INFO_OPTIONS[] = {{"-h"}, {"--help"}, {"--version"}};

}  // namespace

void answer_help_or_version(int argc, char **argv, const char *name, const char *help, const program_args &args) {
  // Two or more arguments are never answered here, so "--help --purge" falls through to the
  // caller's own check.
  if (argc != 2) return;
  if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
    std::fputs(help, stdout);
    std::exit(0);
  }
  if (std::strcmp(argv[1], "--version") == 0) {
    print_version(name);
    std::exit(0);
  }
  // Any other single argument, such as --purge, returns unless it asks for the completion table.
  if (asks_completion_table(argc, argv)) {
    completion_table table(stdout);
    table.options(INFO_OPTIONS);
    table.options(args.options);
    if (args.argument != nullptr) table.argument(args.argument);
    std::exit(0);
  }
}

}  // namespace kx7::inst
