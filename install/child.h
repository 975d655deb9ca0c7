// Other programs, run by name through PATH with argument lists: never a
// shell, so no file name or HOME is ever read as a command.
#pragma once

#include <string>
#include <vector>

namespace kx7::inst {

struct RunResult {
  bool started = false;  // false: the program could not be run (error says why)
  int status = -1;       // its exit status, or 128 + the signal that ended it
  bool signalled = false;  // a signal ended it
  std::string out, err;  // what it wrote, when captured
  std::string error;
};

// Runs argv[0] with argv and waits for it, on this program's standard
// streams (an installer run on the terminal).
RunResult run_program(const std::vector<std::string> &argv);
// Runs a tool the same way, with input (or /dev/null when there is none) as
// its standard input, and collects its output and error output.
RunResult run_capture(const std::vector<std::string> &argv, const std::string *input = nullptr);

// Starts argv[0] with argv as a daemon (base/detached-start.h: its own
// session, streams on /dev/null, in "/", no signal or descriptor of ours)
// and does not wait for it: it lives on when the caller's terminal goes and
// keeps no CD busy. PATH is searched, then fallback_dir.
// False with *why when it could not be run.
bool start_detached(const std::vector<std::string> &argv, const std::string &fallback_dir, std::string *why);

}  // namespace kx7::inst
