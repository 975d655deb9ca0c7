/*
 * Decides whether a program name in the link directory may be taken, and makes or removes the
 * symbolic link there. what_is_at sorts the name with lstat and, for a symbolic link, compares the
 * last component of its target with the launcher's name. link_name_usable turns that sorting into
 * yes or a reason, and place_link asks it before writing anything. place_link builds the new link
 * under a temporary name and renames it over the old one, while remove_link_to removes only a link
 * whose target equals the given path byte for byte.
 */
#include "links.h"

#include <errno.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include "layout.h"
#include "places.h"

namespace kx7::inst {

namespace {

// nothing: lstat found no entry; other: an entry that is not a symbolic link; unknown: lstat
// failed for another reason, with its errno left for the caller.
enum class at_name { nothing, ours, foreign_link, other, unknown };

// What the symbolic link points to ("" when it cannot be read).
std::string link_target(const std::string &link) {
  char buffer[PATH_MAX];
  // readlink writes no terminating NUL; a result that fills the whole buffer may be cut short, so
  // it is treated as unreadable.
  const ssize_t n = ::readlink(link.c_str(), buffer, sizeof buffer);
  return n < 0 || static_cast<size_t>(n) >= sizeof buffer ? "" : std::string(buffer, static_cast<size_t>(n));
}

at_name what_is_at(const std::string &link) {
  struct stat st {};
  if (::lstat(link.c_str(), &st) != 0) return errno == ENOENT ? at_name::nothing : at_name::unknown;
  if (!S_ISLNK(st.st_mode)) return at_name::other;
  // Only the base name is compared, so a link to a launcher in any directory counts as ours and
  // may be replaced.
  return base_name(link_target(link)) == LAUNCHER_NAME ? at_name::ours : at_name::foreign_link;
}

}  // namespace

bool link_name_usable(const std::string &link, std::string *why) {
  switch (what_is_at(link)) {
    case at_name::nothing:
    case at_name::ours:
      return true;
    case at_name::foreign_link:
      *why = link + " is a symbolic link to " + link_target(link) + ", not to a " + LAUNCHER_NAME +
             "; it was left alone";
      return false;
    case at_name::other:
      *why = link + " exists and is not a symbolic link; it was left alone";
      return false;
    case at_name::unknown:
      // lstat failed; no other call ran since, so system_error still reads lstat's errno.
      break;
  }
  *why = system_error("lstat " + link);
  return false;
}

bool place_link(const std::string &link, const std::string &target, std::string *why) {
  if (!link_name_usable(link, why)) return false;
  // Made beside it and renamed over it: the name is never missing.
  const std::string temp = link + ".kx7new";
  struct stat st {};
  // Only a leftover symbolic link is removed; anything else under the temporary name stays, and
  // symlink then fails with EEXIST.
  if (::lstat(temp.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) ::unlink(temp.c_str());  // left by a cut-off run
  if (::symlink(target.c_str(), temp.c_str()) != 0) {
    *why = system_error("symlink " + link);
    return false;
  }
  // rename swaps the new link in at one step; link_name_usable has already refused a name that is
  // not a link.
  if (::rename(temp.c_str(), link.c_str()) == 0) return true;
  *why = system_error("rename " + temp + " to " + link);
  ::unlink(temp.c_str());
  return false;
}

bool remove_link_to(const std::string &link, const std::string &target, std::string *why) {
  struct stat st {};
  // A missing name, a non-link or a link elsewhere all count as done; "/a//b" is not the same
  // target as "/a/b".
  if (::lstat(link.c_str(), &st) != 0 || !S_ISLNK(st.st_mode) || link_target(link) != target) return true;
  if (::unlink(link.c_str()) == 0) return true;
  *why = system_error("unlink " + link);
  return false;
}

}  // namespace kx7::inst
