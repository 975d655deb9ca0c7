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
#include "places.h"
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

constexpr const char *SELF = "/proc/self/exe";

// Why program may not be run, "" when it may: it must not be this launcher
// under another name (a link or a copy), which would run itself for ever.
std::string refusal(const std::string &program) {
  if (!kx7::inst::same_program(program, SELF)) return "";
  return program + " is the launcher itself, not the program; install again to put the program there";
}

// Becomes the named program; returns only when it could not be run.
int run_as(const std::string &name, int argc, char **argv) {
  const std::string program = kx7::data_path(kx7::inst::BIN_DIR, name.c_str());
  const std::string refused = refusal(program);
  if (!refused.empty()) return not_run(refused);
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
  if (!kx7::home_is_set()) return not_run("HOME is not set: the programs are in $HOME/.orvanekx7/bin");
  ::setenv("LD_LIBRARY_PATH", launch_library_path(std::getenv("LD_LIBRARY_PATH")).c_str(), 1);
  if (name == GUI_PROGRAM && argc == 1) {
    // A graphical program that fails (no display, say) leaves the console.
    const std::string gui_program = kx7::data_path(BIN_DIR, GUI_PROGRAM);
    const std::string refused = refusal(gui_program);
    if (!refused.empty()) std::fprintf(stderr, "%s: %s\n", LAUNCHER_NAME, refused.c_str());
    const RunResult gui = refused.empty() ? run_program({gui_program}) : RunResult{};
    if (gui.started && (gui.status == 0 || gui.signalled)) return gui.status;
    return run_as(CONSOLE_PROGRAM, argc, argv);
  }
  return run_as(name, argc, argv);
}
