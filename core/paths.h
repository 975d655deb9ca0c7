// Where the programs find their files: the per-user data directory and the
// platform paths that tests may redirect (KX7_MOUNTS, KX7_SERIAL_DIR).
#pragma once

#include <string>

namespace kx7 {

constexpr const char *DATA_DIR_NAME = ".orvanekx7";
constexpr const char *APP_LOG_NAME = "kx7_application.log";
constexpr const char *CONFIG_NAME = "config";
constexpr const char *LOGS_DIR_NAME = "logs";

// HOME/.orvanekx7/entry, or "" when HOME is unset or empty.
std::string data_path(const char *entry);
// HOME/.orvanekx7/dir/file, or "" when HOME is unset or empty.
std::string data_path(const char *dir, const char *file);
bool home_is_set();

std::string mounts_path();                   // KX7_MOUNTS or /proc/mounts
std::string serial_port_path(int port);      // KX7_SERIAL_DIR or /dev, + ttyS<port>
// The command file on a mount point, joined with exactly one slash.
std::string command_file_path(const char *mount_point);

}  // namespace kx7
