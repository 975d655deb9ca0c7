// KX7App: the graphical management program for the unit.
#include <cstdio>
#include <cstring>

#include "app-run.h"
#include "display-check.h"
#include "program-info.h"

namespace {

constexpr const char *HELP =
    "Usage: KX7App [--serial]\n"
    "The graphical management program for the KX7 unit: its state, settings,\n"
    "mirror copy and firmware. Runs as root with the installation's\n"
    "$HOME/.orvanekx7/config file, and needs a display.\n"
    "\n"
    "  --serial    look for the unit on the serial ports only\n"
    "  --help      print this help and exit\n"
    "  --version   print the version and exit\n"
    "\n"
    "Exit status: 0 after File > Exit, 1 without a display, 2 for an unknown\n"
    "option, 255 when a start-up check failed (not root, no installation, no\n"
    "unit).\n";

constexpr int EXIT_USAGE = 2;

// The first option other than Qt's own (those have one dash) that KX7App
// does not know, or nullptr. Only the first eight characters of --serial
// count, as they always have.
const char *unknown_option(int argc, char **argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--", 2) == 0 && std::strncmp(argv[i], "--serial", 8) != 0) return argv[i];
  return nullptr;
}

}  // namespace

int main(int argc, char **argv) {
  // Answered before anything graphical starts.
  kx7::inst::answer_help_or_version(argc, argv, "KX7App", HELP);
  if (const char *option = unknown_option(argc, argv)) {
    std::fprintf(stderr, "KX7App: unknown option %s\n\n%s", option, HELP);
    return EXIT_USAGE;
  }
  // Without a display Qt would abort with a core dump.
  if (!kx7::display_available()) {
    std::fprintf(stderr, "%s\n", kx7::no_display_message("KX7App"));
    return 1;
  }
  return kx7::gui::kx7_app_main(argc, argv);
}
