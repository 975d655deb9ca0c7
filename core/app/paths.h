// Where the programs find their files: the per-user data directory and the
// platform paths that tests may redirect (KX7_MOUNTS, KX7_SERIAL_DIR,
// KX7_LOCK_DIR, KX7_LINK_DIR).
#pragma once

#include <string>

namespace kx7 {

constexpr const char *DATA_DIR_NAME = ".orvanekx7";
constexpr const char *APP_LOG_NAME = "kx7_application.log";
constexpr const char *CONFIG_NAME = "config";
constexpr const char *LOGS_DIR_NAME = "logs";

// HOME/.orvanekx7, or "" when HOME is unset or empty.
std::string data_dir_path();
// HOME/.orvanekx7/entry, or "" when HOME is unset or empty.
std::string data_path(const char *entry);
// HOME/.orvanekx7/dir/file, or "" when HOME is unset or empty.
std::string data_path(const char *dir, const char *file);
bool home_is_set();

// dir and name joined with exactly one slash ("/" and "x" give "/x").
std::string join_path(const std::string &dir, const std::string &name);

// The variable's value, or fallback when it is unset or empty (an empty one
// means "use the platform default").
std::string env_or(const char *name, const char *fallback);

std::string mounts_path();                   // KX7_MOUNTS or /proc/mounts
std::string serial_port_path(int port);      // KX7_SERIAL_DIR or /dev, + ttyS<port>
// The command file on a mount point, joined with exactly one slash.
std::string command_file_path(const char *mount_point);
// The lock that keeps one unit's exchanges apart across programs: one file
// per unit path (mount point or serial device) in KX7_LOCK_DIR or
// /run/lock, the same whatever HOME. Its name is "kx7-", a stable 64-bit
// hash of the unit path in hex, and ".lock": no separator, no dot file,
// bounded length whatever the path.
std::string exchange_lock_path(const char *unit_path);
// The lock held for a whole firmware upgrade of one unit, named alike with
// "kx7-upgrade-": unit_key is what names the unit whichever way it is
// reached (its serial number).
std::string upgrade_lock_path(const char *unit_key);
// Where the installation links the program names: KX7_LINK_DIR or
// /usr/local/bin.
std::string link_dir();

}  // namespace kx7
