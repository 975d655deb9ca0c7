// Where the programs find their files. Every path is built from its parts on
// each call, never stored whole, so a changed HOME takes effect at once.
#include "app/paths.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace kx7 {

namespace {

// dir + "/" + name with exactly one slash between them ("/" + "x" -> "/x").
std::string join_one_slash(std::string dir, const char *name) {
  while (!dir.empty() && dir.back() == '/') dir.pop_back();
  dir += '/';
  dir += name;
  return dir;
}

std::string data_dir() {
  const char *home = std::getenv("HOME");
  std::string dir = home;
  dir += '/';
  dir += DATA_DIR_NAME;
  return dir;
}

// FNV-1a: the same value in every program and build (std::hash promises
// neither), so all programs agree on the lock file of a unit.
uint64_t stable_hash(const char *text) {
  uint64_t h = 14695981039346656037ull;
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p != 0; ++p) {
    h ^= *p;
    h *= 1099511628211ull;
  }
  return h;
}

}  // namespace

std::string data_dir_path() { return home_is_set() ? data_dir() : ""; }

std::string join_path(const std::string &dir, const std::string &name) { return join_one_slash(dir, name.c_str()); }

std::string env_or(const char *name, const char *fallback) {
  const char *value = std::getenv(name);
  return (value != nullptr && value[0] != '\0') ? value : fallback;
}

bool home_is_set() {
  const char *home = std::getenv("HOME");
  return home != nullptr && home[0] != '\0';
}

std::string data_path(const char *entry) {
  // Without HOME the path would land relative to "/" or the working
  // directory; callers skip or report instead.
  if (!home_is_set() || entry == nullptr) return "";
  return data_dir() + '/' + entry;
}

std::string data_path(const char *dir, const char *file) {
  if (!home_is_set() || dir == nullptr || file == nullptr) return "";
  return data_dir() + '/' + dir + '/' + file;
}

std::string mounts_path() { return env_or("KX7_MOUNTS", "/proc/mounts"); }

std::string serial_port_path(int port) {
  return join_one_slash(env_or("KX7_SERIAL_DIR", "/dev"), ("ttyS" + std::to_string(port)).c_str());
}

std::string command_file_path(const char *mount_point) {
  return join_one_slash(mount_point != nullptr ? mount_point : "", "kx7cmd");
}

namespace {
// prefix, a stable hash of key in hex, ".lock", in KX7_LOCK_DIR or /run/lock.
std::string lock_path(const char *prefix, const char *key) {
  char name[48];
  std::snprintf(name, sizeof name, "%s%016llx.lock", prefix,
                static_cast<unsigned long long>(stable_hash(key != nullptr ? key : "")));
  return join_one_slash(env_or("KX7_LOCK_DIR", "/run/lock"), name);
}
}  // namespace

std::string exchange_lock_path(const char *unit_path) { return lock_path("kx7-", unit_path); }

std::string upgrade_lock_path(const char *unit_key) { return lock_path("kx7-upgrade-", unit_key); }

std::string link_dir() { return env_or("KX7_LINK_DIR", "/usr/local/bin"); }

}  // namespace kx7
