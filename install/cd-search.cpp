/*
 * Looks for the CD by reading the mount table line by line and taking the first candidate mount
 * whose bin directory holds the graphical installer.
 */
#include "cd-search.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "layout.h"
#include "places.h"
#include "link/mount-table.h"

namespace kx7::inst {

namespace {

bool holds_installer(const std::string &mount) {
  struct stat st {};
  return ::stat(cd_path(mount, CD_BIN_DIR, GUI_INSTALLER).c_str(), &st) == 0;
}

}  // namespace

int test_cd_dir(const std::string &dir) {
  struct stat st {};
  if (::stat(cd_path(dir, CD_BIN_DIR, GUI_PROGRAM).c_str(), &st) == 0) return 0;
  // For example, an unreadable CD gives EACCES and so still counts as found.
  return errno == ENOENT || errno == ENOTDIR ? -1 : 0;
}

bool find_cd_rom_dir(std::string *dir, std::string *why) {
  const std::string path = mounts_path();
  std::ifstream table(path);
  if (!table) {
    *why = system_error("fopen " + path);
    return false;
  }
  // Cleared first, so a readable table with no matching mount returns true with an empty dir.
  dir->clear();
  std::string line, mount;
  while (std::getline(table, line)) {
    if (unit_candidate(line, mount) && holds_installer(mount)) {
      *dir = mount;
      return true;
    }
  }
  return true;
}

}  // namespace kx7::inst
