// instcon: the console installer. Installs the programs, libraries and
// images from a CD directory and sets up the logs, the configuration and the
// monitor's start at boot.
#include <cstdio>
#include <string>

#include "cd-search.h"
#include "places.h"
#include "install-steps.h"
#include "layout.h"
#include "program-info.h"

namespace {

constexpr int EXIT_FAILED = 1;  // refused, or a step failed
constexpr int EXIT_USAGE = 255;

constexpr const char *HELP =
    "Usage: instcon CD-DIRECTORY\n"
    "Install the KX7 programs from the CD mounted at CD-DIRECTORY for the user\n"
    "whose HOME is set, as root.\n"
    "\n"
    "The programs go to $HOME/.orvanekx7/bin and their names are linked in\n"
    "/usr/local/bin (KX7_LINK_DIR) to the launcher kx7launch; the shared\n"
    "libraries are unpacked into /usr/local/lib; root's crontab gets the line\n"
    "\"@reboot /usr/local/bin/kx7mon\" once; the monitor is started.\n"
    "$HOME/.orvanekx7/uninstall takes the installation away again.\n"
    "\n"
    "Exit status: 0 installed, 1 refused or a step failed, 255 usage error or\n"
    "not a CD directory.\n";

int run_install(const std::string &dir) {
  using namespace kx7::inst;
  if (!install_allowed()) {
    std::printf("%s\n", NOT_ROOT_TEXT);
    return EXIT_FAILED;
  }
  InstallRun run;
  run.cd = dir;
  run.report = [](const std::string &why) { std::fprintf(stderr, "%s\n", why.c_str()); };
  const Step *failed = run_install_steps(run, [](const Step &step) {
    std::printf("%s\n", step.doing);
    std::fflush(stdout);
  });
  if (failed != nullptr) {
    std::printf("%s\n", failed->failed);
    return EXIT_FAILED;
  }
  std::printf("%s\n", SUCCESS_TEXT);
  std::fflush(stdout);
  std::getchar();
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  kx7::inst::answer_help_or_version(argc, argv, kx7::inst::CONSOLE_INSTALLER, HELP, {.argument = "CD-DIRECTORY"});
  if (argc < 2) {
    std::printf("usage : %s <cd mount directory>\n", kx7::inst::base_name(argv[0]).c_str());
    return EXIT_USAGE;
  }
  if (kx7::inst::test_cd_dir(argv[1]) != 0) {
    std::printf("Invalid CD-ROM Directory\n");
    return EXIT_USAGE;
  }
  return run_install(argv[1]);
}
