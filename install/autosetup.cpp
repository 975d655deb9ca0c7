// autosetup: the CD's start program. Prepares the data directory, finds the
// mounted CD, copies both installers off it and runs the graphical one,
// falling back to the console installer when that one fails or cannot run.
#include <cstdio>
#include <string>

#include "cd-search.h"
#include "child.h"
#include "install-files.h"
#include "places.h"
#include "layout.h"
#include "program-info.h"

namespace {

constexpr int EXIT_PREPARATION = 255;
constexpr int EXIT_NOT_RUN = 127;

constexpr const char *HELP =
    "Usage: autosetup\n"
    "Start the KX7 installation from the CD: find the CD among the mounted\n"
    "devices, copy the installers into $HOME/.orvanekx7/tmp and run the\n"
    "graphical installer KX7Install, or the console installer instcon when the\n"
    "graphical one cannot run (no display) or fails.\n"
    "\n"
    "Exit status: the installer's, 255 when the data directory cannot be made\n"
    "or no CD is found, 127 when no installer could be run.\n";

bool say(const std::string &why) {
  std::fprintf(stderr, "autosetup: %s\n", why.c_str());
  return false;
}

// The data directory, and the config file when there is none (an existing
// one keeps the time of the last copy).
bool create_config_dir() {
  using namespace kx7::inst;
  std::string why = home_problem();
  if (!why.empty()) return say(why);
  if (!make_dir(kx7::data_dir_path(), &why)) return say(why);
  if (!write_file_if_missing(kx7::data_path(kx7::CONFIG_NAME), CONFIG_FIRST_LINE, DATA_FILE_MODE, &why)) say(why);
  return true;
}

bool move_install_prog(const std::string &cd) {
  using namespace kx7::inst;
  std::string why;
  if (!make_dir(kx7::data_path(TMP_DIR), &why)) return say(why);
  // A copy that fails shows when it cannot be run.
  for (const char *name : {GUI_INSTALLER, CONSOLE_INSTALLER})
    if (!copy_cd_file(cd_path(cd, CD_BIN_DIR, name), kx7::data_path(TMP_DIR, name), PROGRAM_MODE, &why)) say(why);
  return true;
}

kx7::inst::RunResult run_installer(const char *name, const std::string &cd) {
  return kx7::inst::run_program({kx7::data_path(kx7::inst::TMP_DIR, name), cd});
}

// The CD directory, or "" (said why) when none is mounted.
std::string find_cd() {
  std::string cd, why;
  if (!kx7::inst::find_cd_rom_dir(&cd, &why))
    say(why);
  else if (cd.empty())
    say("no mounted CD holds the KX7 installers");
  return cd;
}

}  // namespace

int main(int argc, char **argv) {
  using namespace kx7::inst;
  answer_help_or_version(argc, argv, "autosetup", HELP);
  if (!create_config_dir()) return EXIT_PREPARATION;
  const std::string cd = find_cd();
  if (cd.empty() || !move_install_prog(cd)) return EXIT_PREPARATION;
  const RunResult gui = run_installer(GUI_INSTALLER, cd);
  if (gui.started && gui.status == 0) return 0;
  const RunResult console = run_installer(CONSOLE_INSTALLER, cd);
  if (console.started) return console.status;
  say(console.error);
  return EXIT_NOT_RUN;
}
