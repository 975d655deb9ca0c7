/*
 * Builds the installer's paths from the app/paths.h helpers and the environment anew on every
 * call, so a changed HOME or KX7_LIB_ROOT takes effect at once; it also formats errno messages.
 */
#include "places.h"

#include <cerrno>
#include <cstring>

#include "layout.h"

namespace kx7::inst {

std::string home_problem() {
  if (!home_is_set()) return "HOME is not set: there is no place for the data directory";
  const std::string home = env_or("HOME", "");
  // home[0] is read only after home_is_set has passed. A value such as "u" is refused here.
  if (home[0] != '/') return "HOME (" + home + ") is not an absolute path: the links to it would not resolve";
  return "";
}

std::string link_path(const std::string &name) { return join_path(link_dir(), name); }
// With the default "/", libraries land in /usr/local/lib.
std::string lib_root() { return env_or("KX7_LIB_ROOT", "/"); }
std::string under_lib_root(const std::string &relative) { return join_path(lib_root(), relative); }
std::string launcher_path() { return data_path(BIN_DIR, LAUNCHER_NAME); }
std::string monitor_lock_path() { return data_path(MONITOR_LOCK_NAME); }

std::string cd_path(const std::string &cd, const char *sub, const std::string &name) {
  return join_path(cd_path(cd, sub), name);
}
std::string cd_path(const std::string &cd, const char *sub) { return join_path(cd, sub); }

std::string base_name(const std::string &path) {
  // "a/b/" gives "", because nothing follows the last slash.
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Must run before any other call that may change errno.
std::string system_error(const std::string &what) { return what + ": " + std::strerror(errno); }

}  // namespace kx7::inst
