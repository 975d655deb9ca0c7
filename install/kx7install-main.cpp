// KX7Install: the graphical installer, started by autosetup with the CD
// directory. Without a display, or on a wrong argument, it ends before the
// window exists, so autosetup runs the console installer instead.
#include <QApplication>
#include <cstdio>

#include "app-setup.h"
#include "cd-search.h"
#include "dialogs.h"
#include "display-check.h"
#include "places.h"
#include "kx7install.h"
#include "layout.h"
#include "program-info.h"

namespace {

constexpr int EXIT_USAGE = 255;
constexpr int EXIT_NO_DISPLAY = 1;

constexpr const char *HELP =
    "Usage: KX7Install CD-DIRECTORY\n"
    "The graphical KX7 installer: a window to install the KX7 programs from the\n"
    "CD mounted at CD-DIRECTORY (as the console installer instcon does), view\n"
    "the user guide on the CD and open the maker's web pages in a browser.\n"
    "Needs a display; autosetup runs instcon when it has none.\n"
    "\n"
    "Exit status: 0 after Exit, 1 without a display, 255 usage error or not a\n"
    "CD directory.\n";

}  // namespace

int main(int argc, char **argv) {
  using namespace kx7::inst;
  answer_help_or_version(argc, argv, GUI_INSTALLER, HELP, {.argument = "CD-DIRECTORY"});
  // Everything that can end the program is checked before Qt starts: Qt
  // itself aborts when it finds no display.
  if (argc < 2) {
    std::printf("usage : %s <cd mount directory>\n", base_name(argv[0]).c_str());
    return EXIT_USAGE;
  }
  if (test_cd_dir(argv[1]) != 0) {
    std::printf("Invalid CD-ROM Directory\n");
    return EXIT_USAGE;
  }
  if (!kx7::display_available()) {
    std::fprintf(stderr, "%s\n", kx7::no_display_message(GUI_INSTALLER, CONSOLE_INSTALLER));
    return EXIT_NO_DISPLAY;
  }
  QApplication app(argc, argv);
  kx7::gui::set_up_application_look();
  kx7::gui::QtDialogs dialogs;
  KX7Install window(&dialogs);
  window.setCDMtDir(QString::fromLocal8Bit(argv[1]));
  window.setMainQApp(&app);
  window.show();
  return QApplication::exec();
}
