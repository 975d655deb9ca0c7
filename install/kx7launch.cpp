// kx7launch: what the program names in /usr/local/bin point to. Runs the
// program of the name it was started under from $HOME/.orvanekx7/bin, with
// /usr/local/lib (where the libraries were unpacked) on its library path
// and the arguments as given, and ends with that program's status.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "child.h"
#include "install-paths.h"
#include "launch-table.h"
#include "layout.h"
#include "program-info.h"

namespace {

constexpr int EXIT_NOT_RUN = 127;

constexpr const char *HELP =
    "Usage: KX7App|kx7mon|kx7-console [ARGUMENTS]\n"
    "The launcher behind the KX7 program names in /usr/local/bin: run under one\n"
    "of them, it runs that program from $HOME/.orvanekx7/bin with the\n"
    "arguments given and /usr/local/lib added to LD_LIBRARY_PATH, and ends\n"
    "with the program's exit status. KX7App started without arguments that\n"
    "fails falls back to kx7-console.\n"
    "\n"
    "Exit status: the program's; 127 when no program could be run (an unknown\n"
    "name, no HOME, a missing program).\n";

int not_run(const std::string &why) {
  std::fprintf(stderr, "%s: %s\n", kx7::inst::LAUNCHER_NAME, why.c_str());
  return EXIT_NOT_RUN;
}

// Becomes the named program; returns only when it could not be run.
int run_as(const std::string &name, int argc, char **argv) {
  const std::string program = kx7::inst::data_path(kx7::inst::BIN_DIR, name);
  std::vector<char *> args(argv, argv + argc);
  args[0] = const_cast<char *>(program.c_str());
  args.push_back(nullptr);
  ::execv(program.c_str(), args.data());
  return not_run("cannot run " + program + ": " + std::strerror(errno));
}

}  // namespace

int main(int argc, char **argv) {
  using namespace kx7::inst;
  const std::string name = base_name(argc > 0 && argv[0] != nullptr ? argv[0] : "");
  if (name == LAUNCHER_NAME) answer_help_or_version(argc, argv, LAUNCHER_NAME, HELP);
  if (!launchable_name(name))
    return not_run("started as \"" + name + "\"; it runs only as KX7App, kx7mon or kx7-console");
  if (home_dir().empty()) return not_run("HOME is not set: the programs are in $HOME/.orvanekx7/bin");
  ::setenv("LD_LIBRARY_PATH", launch_library_path(std::getenv("LD_LIBRARY_PATH")).c_str(), 1);
  if (name == GUI_PROGRAM && argc == 1) {
    // A graphical program that fails (no display, say) leaves the console.
    const RunResult gui = run_program({data_path(BIN_DIR, GUI_PROGRAM)});
    if (gui.started && (gui.status == 0 || gui.signalled)) return gui.status;
    return run_as(CONSOLE_PROGRAM, argc, argv);
  }
  return run_as(name, argc, argv);
}
