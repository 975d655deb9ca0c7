/*
 * Builds stub programs in a bin directory that alone forms PATH; each writes its argument count
 * and arguments, optionally one stdin line, then a done marker under STUB_OUT, which tests read
 * back.
 */
#include "stub_path.h"

#include <sys/wait.h>

#include <cerrno>
#include <ctime>

#include "text.h"

namespace kx7::test {

namespace fs = std::filesystem;

// Relies on member order: dir_ is built before out_ and bin_ use its path.
StubPath::StubPath(const std::vector<std::string> &names, bool read_stdin)
    : out_(dir_.path() / "out"), bin_((dir_.path() / "bin").string(), StandIns::Path::only),
      out_env_("STUB_OUT", out_.c_str()) {
  fs::create_directories(out_);
  for (const auto &name : names)
    bin_.add(name, "echo \"$#:$*\" > \"$STUB_OUT/" + name + ".args\"\n" +
                       (read_stdin ? "read -r rest; echo \"$rest\" > \"$STUB_OUT/" + name + ".stdin\"\n" : "") +
                       ": > \"$STUB_OUT/" + name + ".done\"\n");
}

bool StubPath::ran(const std::string &name) const { return fs::exists(out_ / (name + ".done")); }

std::string StubPath::args(const std::string &name) const { return read_text_file(out_ / (name + ".args")); }

std::string StubPath::input(const std::string &name) const { return read_text_file(out_ / (name + ".stdin")); }

bool StubPath::wait_ran(const std::string &name) const {
  // Polls every 10 ms, at most 1000 times, so for about 10 seconds.
  for (int i = 0; i < 1000 && !ran(name); ++i) {
    const struct timespec pause = {0, 10 * 1000 * 1000};
    nanosleep(&pause, nullptr);
  }
  return ran(name);
}

bool no_child_left() {
  int status = 0;
  errno = 0;
  // A running child makes waitpid return 0 rather than -1.
  return waitpid(-1, &status, WNOHANG) == -1 && errno == ECHILD;
}

}  // namespace kx7::test
