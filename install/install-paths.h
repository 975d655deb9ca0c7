// Where an installation goes. Each path is built from its parts on every
// call. The platform places can be redirected for tests: KX7_LINK_DIR (the
// link names, the crontab line), KX7_LIB_ROOT (the root the library archive
// is unpacked under), HOME (the data directory).
#pragma once

#include <string>

#include "app/paths.h"  // link_dir(), env_or()

namespace kx7::inst {

// HOME, or "" when it is unset or empty (nothing can be installed then).
std::string home_dir();
// HOME/.orvanekx7, and entries in it ("" without HOME).
std::string data_dir();
std::string data_path(const std::string &entry);
std::string data_path(const std::string &dir, const std::string &file);

std::string link_path(const std::string &name);   // kx7::link_dir()/name
std::string lib_root();                           // KX7_LIB_ROOT or /
std::string under_lib_root(const std::string &relative);
// The line that starts the monitor at boot: "@reboot LINKDIR/kx7mon".
std::string cron_line();
// The launcher of the installation in this HOME, which the links point to.
std::string launcher_path();

// cd/sub/name, cd/sub.
std::string cd_path(const std::string &cd, const char *sub, const std::string &name);
std::string cd_path(const std::string &cd, const char *sub);

// dir + "/" + name with exactly one slash between them.
std::string join(std::string dir, const std::string &name);
// The last component of a path ("a/b" gives "b", "b" gives "b").
std::string base_name(const std::string &path);

}  // namespace kx7::inst
