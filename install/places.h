// Where an installation goes, built on the programs' own places
// (app/paths.h: HOME's data directory, the link directory) on every call.
// The library root can be redirected for tests: KX7_LIB_ROOT (the root the
// libraries are unpacked under, "/").
#pragma once

#include <string>

#include "app/paths.h"

namespace kx7::inst {

// Why nothing can be installed for this HOME ("" when it is usable): HOME
// unset, empty, or relative (the links would not resolve from elsewhere).
std::string home_problem();

std::string link_path(const std::string &name);  // link_dir()/name
std::string lib_root();                          // KX7_LIB_ROOT or /
std::string under_lib_root(const std::string &relative);
// The launcher of the installation in this HOME, which the links point to.
std::string launcher_path();
// The monitor's lock in this HOME's data directory.
std::string monitor_lock_path();

// cd/sub/name, cd/sub.
std::string cd_path(const std::string &cd, const char *sub, const std::string &name);
std::string cd_path(const std::string &cd, const char *sub);

// The last component of a path ("a/b" gives "b", "b" gives "b").
std::string base_name(const std::string &path);
// "what: system error text" for the errno of the moment.
std::string system_error(const std::string &what);

}  // namespace kx7::inst
