#include "program-info.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/version.h"

namespace kx7::inst {

void answer_help_or_version(int argc, char **argv, const char *name, const char *help) {
  if (argc != 2) return;
  if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
    std::fputs(help, stdout);
    std::exit(0);
  }
  if (std::strcmp(argv[1], "--version") == 0) {
    print_version(name);
    std::exit(0);
  }
}

}  // namespace kx7::inst
