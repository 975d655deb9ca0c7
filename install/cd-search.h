// Finding the mounted CD: the first mount point of a device under /dev, in
// mount-table order (KX7_MOUNTS, or /proc/mounts; read as the programs
// read it when they look for the unit), that holds the CD's graphical
// installer.
#pragma once

#include <string>

namespace kx7::inst {

// 0 when dir/Linux/bin/KX7App is there (any answer of stat but "no such
// file" counts, so an unreadable CD is still tried), -1 otherwise.
int test_cd_dir(const std::string &dir);
// The CD directory, or "" when no mount holds one. False, with *why, when
// the mount table cannot be read.
bool find_cd_rom_dir(std::string *dir, std::string *why);

}  // namespace kx7::inst
