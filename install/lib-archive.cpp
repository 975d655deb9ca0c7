#include "lib-archive.h"

#include "child.h"
#include "install-paths.h"
#include "layout.h"

namespace kx7::inst {

namespace {

// A name right in the library directory: no further directory, nothing tar
// quoted (a backslash), not "." or "..".
bool good_member(const std::string &member) {
  const std::string dir = LIB_MEMBER_DIR;
  if (member.compare(0, dir.size(), dir) != 0) return false;
  const std::string name = member.substr(dir.size());
  return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos;
}

std::string tar_failure(const RunResult &r, const char *what) {
  if (!r.started) return r.error;
  std::string why = std::string("tar ") + what + " ended with status " + std::to_string(r.status);
  if (!r.err.empty()) why += ": " + r.err.substr(0, r.err.find('\n'));
  return why;
}

}  // namespace

bool check_lib_members(const std::string &listing, std::vector<std::string> *members, std::string *why) {
  members->clear();
  size_t start = 0;
  while (start < listing.size()) {
    size_t end = listing.find('\n', start);
    if (end == std::string::npos) end = listing.size();
    const std::string member = listing.substr(start, end - start);
    start = end + 1;
    if (!good_member(member)) {
      *why = "the library archive holds \"" + member + "\", which is not a file in " + LIB_MEMBER_DIR;
      members->clear();
      return false;
    }
    members->push_back(member);
  }
  if (!members->empty()) return true;
  *why = "the library archive is empty";
  return false;
}

bool unpack_lib_archive(const std::string &archive, std::vector<std::string> *members, std::string *why) {
  const RunResult list = run_capture({"tar", "-tjf", archive});
  if (!list.started || list.status != 0) {
    *why = tar_failure(list, "-t");
    return false;
  }
  if (!check_lib_members(list.out, members, why)) return false;
  // Only the members checked are named, and as root tar would otherwise
  // take owners, and modes of existing directories, from the archive.
  std::vector<std::string> argv = {"tar",          "--no-same-owner", "--no-overwrite-dir", "--no-wildcards",
                                   "-xjf", archive, "-C",               lib_root(),           "--"};
  argv.insert(argv.end(), members->begin(), members->end());
  const RunResult unpack = run_capture(argv);
  if (unpack.started && unpack.status == 0) return true;
  *why = tar_failure(unpack, "-x");
  return false;
}

}  // namespace kx7::inst
