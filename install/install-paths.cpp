/*
 * Builds installation paths by joining their parts on each call, so a change to HOME, KX7_LIB_ROOT
 * or what link_dir returns between calls shows in the next path. Every data path yields "" when
 * HOME is empty, and that "" carries through the nested data_path calls rather than becoming a
 * path under /.
 */
#include "install-paths.h"

#include "layout.h"

namespace kx7::inst {

// Trailing slashes go, but one character stays: "/a//" becomes "/a", then "/a/name"; "/" stays
// "/", giving "/name"; an empty dir gives "/name" too.
std::string join(std::string dir, const std::string &name) {
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir + name;
}

std::string base_name(const std::string &path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string home_dir() { return env_or("HOME", ""); }

std::string data_dir() {
  const std::string home = home_dir();
  return home.empty() ? "" : join(home, DATA_DIR_NAME);
}

std::string data_path(const std::string &entry) {
  const std::string dir = data_dir();
  return dir.empty() ? "" : join(dir, entry);
}

std::string data_path(const std::string &dir, const std::string &file) {
  const std::string sub = data_path(dir);
  return sub.empty() ? "" : join(sub, file);
}

std::string link_path(const std::string &name) { return join(link_dir(), name); }
std::string lib_root() { return env_or("KX7_LIB_ROOT", "/"); }
std::string under_lib_root(const std::string &relative) { return join(lib_root(), relative); }
std::string cron_line() { return CRON_REBOOT + link_path(MONITOR_PROGRAM); }
std::string launcher_path() { return data_path(BIN_DIR, LAUNCHER_NAME); }

std::string cd_path(const std::string &cd, const char *sub, const std::string &name) {
  return join(cd_path(cd, sub), name);
}
std::string cd_path(const std::string &cd, const char *sub) { return join(cd, sub); }

}  // namespace kx7::inst
