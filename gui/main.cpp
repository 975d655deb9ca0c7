// KX7App: the graphical management program for the unit.
#include <cstdio>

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
    "Exit status: 0 after File > Exit, 1 without a display, 255 when a start-up\n"
    "check failed (not root, no installation, no unit).\n";

}  // namespace

int main(int argc, char **argv) {
  // Answered before anything graphical starts.
  kx7::inst::answer_help_or_version(argc, argv, "KX7App", HELP);
  // Without a display Qt would abort with a core dump.
  if (!kx7::display_available()) {
    std::fprintf(stderr, "%s\n", kx7::no_display_message("KX7App"));
    return 1;
  }
  return kx7::kx7_app_main(argc, argv);
}
