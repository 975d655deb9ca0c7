// KX7App: the graphical management program for the unit.
#include <cstdio>

#include "app-run.h"
#include "display-check.h"

int main(int argc, char **argv) {
  // Without a display Qt would abort with a core dump.
  if (!kx7::display_available()) {
    std::fprintf(stderr, "%s\n", kx7::no_display_message("KX7App"));
    return 1;
  }
  return kx7::gui::kx7_app_main(argc, argv);
}
