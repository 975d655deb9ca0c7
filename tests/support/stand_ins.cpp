/*
 * Sets PATH to a directory of /bin/sh scripts, either alone or ahead of the inherited PATH, and
 * creates that directory; add writes each script there and marks it executable.
 */
#include "stand_ins.h"

#include <cstdlib>
#include <filesystem>

#include "text.h"

namespace kx7::test {

namespace fs = std::filesystem;

namespace {

std::string search_path(const std::string &dir, StandIns::Path where) {
  const char *inherited = std::getenv("PATH");
  // Path::only, or an unset or empty PATH, yields dir alone; otherwise dir "bin" with PATH
  // "/usr/bin" yields "bin:/usr/bin".
  if (where == StandIns::Path::only || inherited == nullptr || *inherited == '\0') return dir;
  return dir + ":" + inherited;
}

}  // namespace

StandIns::StandIns(const std::string &dir, Path where) : dir_(dir), path_("PATH", search_path(dir, where).c_str()) {
  fs::create_directories(dir_);
}

void StandIns::add(const std::string &name, const std::string &body) const {
  const fs::path script = fs::path(dir_) / name;
  write_text_file(script, "#!/bin/sh\n" + body);
  fs::permissions(script, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
}

}  // namespace kx7::test
