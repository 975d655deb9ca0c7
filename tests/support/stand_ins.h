// Stand-in programs for tests: shell scripts in a directory put on PATH,
// ahead of the inherited PATH or alone, for the life of the object. No real
// pkill, kx7mon, crontab or helper tool is ever reached through them.
#pragma once

#include <string>

#include "scoped.h"

namespace kx7::test {

class StandIns {
 public:
  enum class Path { first, only };
  // Creates dir (and its parents) and puts it on PATH.
  explicit StandIns(const std::string &dir, Path where = Path::first);
  StandIns(const StandIns &) = delete;
  StandIns &operator=(const StandIns &) = delete;

  // dir/name as "#!/bin/sh" followed by body, owner-executable; replaces an
  // earlier one of that name.
  void add(const std::string &name, const std::string &body) const;
  const std::string &dir() const { return dir_; }

 private:
  std::string dir_;
  ScopedEnv path_;
};

}  // namespace kx7::test
