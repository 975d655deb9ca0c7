// KX7App: the graphical management program for the unit.
#include <cstdio>
#include <cstring>
#include <string>

#include "app-run.h"
#include "app/help-text.h"
#include "base/completion-table.h"
#include "base/version.h"
#include "display-check.h"

namespace {

void usage(FILE *out) {
  std::fputs("KX7App - the graphical program for a KX7 RAID-1 disk controller unit\n\n"
             "Usage: KX7App [--serial] [--unit PATH] [-h] [--help] [--version] [-platform NAME] [-display DISPLAY]\n\n"
             "Shows the unit's state and LEDs, changes its settings and follows a mirror\n"
             "copy. It runs as root (its effective user id, whatever USER says) with\n"
             "the installation's config file and needs a display; Qt's own options\n"
             "are taken as well.\n\n"
             "Options:\n"
             "  --serial         Search for the unit on the serial ports only.\n"
             "  --unit PATH      The unit is at PATH, its volume's mount point or its\n"
             "                   serial port, and only there: no other disk is written to.\n"
             "  -h, --help       Print this help and exit (no display needed).\n"
             "  --version        Print the program's version and exit (no display needed).\n"
             "  -platform NAME   Qt's platform plugin, as QT_QPA_PLATFORM.\n"
             "  -display DISPLAY  The X display, as DISPLAY.\n\n"
             "Exit status:\n"
             "  0                The window was closed.\n"
             "  1                No window can be opened: no display, no Qt plugin for the\n"
             "                   platform asked for, or a display that does not answer\n"
             "                   (the message says which).\n"
             "  255              Not root, no installation config file, or the unit was\n"
             "                   not found (after a message box saying so).\n\n",
             out);
  kx7::print_common_files(out);
  std::fputs("  ~/.orvanekx7/Debug.txt  Debug mode while it exists: the copy percentage\n"
             "                          is not set back to 100 at each start.\n"
             "  ~/.orvanekx7/images  The animations the window shows.\n\n",
             out);
  kx7::print_common_environment(out);
  std::fputs("  DISPLAY          The X display.\n"
             "  WAYLAND_DISPLAY  The Wayland display.\n"
             "  QT_QPA_PLATFORM  The Qt platform plugin (offscreen, xcb, ...).\n",
             out);
}

bool is(const char *arg, const char *name) { return std::strcmp(arg, name) == 0; }

constexpr int EXIT_USAGE = 2;

// KX7App's options and the Qt options it looks at itself: what it checks
// and what the shell completes.
constexpr kx7::option_spec OPTIONS[] = {
    {"--serial"},           {"-h"},                  {"--help"},           {"--version"},
    {"-platform", "NAME"}, {"--platform", "NAME"}, {"-display", "DISPLAY"}, {"--display", "DISPLAY"},
    {"--unit", "PATH"},
};

// The first option with two dashes that KX7App does not know, or nullptr;
// Qt's own options have one dash (-platform and -display also two). Only
// the first eight characters of --serial count, as they always have.
const char *unknown_option(int argc, char **argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--", 2) != 0 || std::strncmp(argv[i], "--serial", 8) == 0) continue;
    const kx7::option_spec *spec = kx7::find_option_spec(OPTIONS, argv[i]);
    if (spec == nullptr) return argv[i];
    if (spec->value != nullptr) ++i;  // its value
  }
  return nullptr;
}

// The value of Qt's option -NAME or --NAME, or nullptr.
const char *qt_option(int argc, char **argv, const char *name) {
  const std::string one = std::string("-") + name;
  const std::string two = "-" + one;
  for (int i = 1; i + 1 < argc; ++i)
    if (argv[i] == one || argv[i] == two) return argv[i + 1];
  return nullptr;
}

}  // namespace

int main(int argc, char **argv) {
  if (kx7::asks_completion_table(argc, argv)) {
    kx7::completion_table(stdout).options(OPTIONS);
    return 0;
  }
  if (argc == 2 && (is(argv[1], "-h") || is(argv[1], "--help"))) {
    usage(stdout);
    return 0;
  }
  if (argc == 2 && is(argv[1], "--version")) {
    kx7::print_version("KX7App");
    return 0;
  }
  if (is(argv[argc - 1], "--unit")) {
    std::fputs("KX7App: the --unit option needs a path: the unit's mount point or serial port.\n\n", stderr);
    usage(stderr);
    return EXIT_USAGE;
  }
  if (const char *option = unknown_option(argc, argv)) {
    std::fprintf(stderr, "KX7App: unknown option %s\n\n", option);
    usage(stderr);
    return EXIT_USAGE;
  }
  // Qt would abort with a core dump where it cannot open a window.
  const std::string problem =
      kx7::display_problem("KX7App", qt_option(argc, argv, "platform"), qt_option(argc, argv, "display"));
  if (!problem.empty()) {
    std::fprintf(stderr, "%s\n", problem.c_str());
    return 1;
  }
  return kx7::gui::kx7_app_main(argc, argv);
}
