// KX7App: the graphical management program for the unit.
#include <QApplication>
#include <cstdio>

#include "app-run.h"
#include "dialogs.h"
#include "display-check.h"

int main(int argc, char **argv) {
  // Without a display Qt would abort with a core dump.
  if (!kx7::display_available()) {
    std::fprintf(stderr, "%s\n", kx7::no_display_message("KX7App"));
    return 1;
  }
  QApplication app(argc, argv);
  kx7::gui::QtDialogs dialogs;
  return kx7::run_kx7_app(app, dialogs);
}
