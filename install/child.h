// Other programs, run by name through PATH with argument lists: never a
// shell, so no file name or HOME is ever read as a command.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace kx7::inst {

struct RunResult {
  bool started = false;    // false: the program could not be run (error says why)
  int status = -1;         // its exit status, or 128 + the signal that ended it
  bool signalled = false;  // a signal ended it
  bool timed_out = false;  // it ran past its time limit and was killed
  bool overflowed = false; // its output grew past the limit and it was killed
  std::string out, err;    // what it wrote, when captured
  std::string error;
};

struct RunOptions {
  const std::string *input = nullptr;  // its standard input; /dev/null without
  long time_limit_ms = -1;             // killed (SIGKILL) past it; -1: none
  size_t max_output = 1 << 20;         // killed when its output grows past it
  std::vector<std::string> env;        // NAME=value set for it over ours
};

// Runs argv[0] with argv and waits for it, on this program's standard
// streams (an installer run on the terminal).
RunResult run_program(const std::vector<std::string> &argv);
// Runs a tool the same way with the options, and collects its output and
// error output. It starts with no signal held or ignored, whatever this
// program holds.
RunResult run_capture(const std::vector<std::string> &argv, const RunOptions &options = {});
// What went wrong with a run that did not end with 0: "NAME could not be
// run: ...", "NAME did not end within N seconds", "NAME ended with status
// N: first line of its error output".
std::string run_failure(const RunResult &r, const std::string &name);

// Starts argv[0] with argv as a daemon (base/detached-start.h: its own
// session, streams on /dev/null, in "/", no signal or descriptor of ours)
// and does not wait for it: it lives on when the caller's terminal goes and
// keeps no CD busy. PATH is searched, then fallback_dir.
// False with *why when it could not be run.
bool start_detached(const std::vector<std::string> &argv, const std::string &fallback_dir, std::string *why);

}  // namespace kx7::inst
