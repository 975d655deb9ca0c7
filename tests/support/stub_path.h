// Stand-in programs found first (and only) on PATH that leave a trace: each
// records its arguments in <out>/<name>.args, with read_stdin the next input
// line in <out>/<name>.stdin, and then marks <out>/<name>.done.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "scoped.h"
#include "stand_ins.h"

namespace kx7::test {

class StubPath {
 public:
  explicit StubPath(const std::vector<std::string> &names, bool read_stdin = false);
  bool ran(const std::string &name) const;
  std::string args(const std::string &name) const;
  std::string input(const std::string &name) const;
  // Bounded wait for a program that the caller does not wait for.
  bool wait_ran(const std::string &name) const;
  const std::filesystem::path &dir() const { return dir_.path(); }

 private:
  TempDir dir_;
  std::filesystem::path out_;
  StandIns bin_;
  ScopedEnv out_env_;
};

// True when the caller has no child, ended or running, left to reap.
bool no_child_left();

}  // namespace kx7::test
