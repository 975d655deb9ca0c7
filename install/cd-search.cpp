#include "cd-search.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "file-ops.h"
#include "install-paths.h"
#include "layout.h"

namespace kx7::inst {

namespace {

bool octal_digit(char c) { return c >= '0' && c <= '7'; }

// The kernel writes a blank, tab, line end or backslash in a mount point
// as a backslash and three octal digits.
std::string unescape(const std::string &field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size() && octal_digit(field[i + 1]) && octal_digit(field[i + 2]) &&
        octal_digit(field[i + 3])) {
      out += static_cast<char>(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) | (field[i + 3] - '0'));
      i += 3;
    } else {
      out += field[i];
    }
  }
  return out;
}

std::string mounts_file() {
  const char *value = std::getenv("KX7_MOUNTS");
  return (value != nullptr && value[0] != '\0') ? value : "/proc/mounts";
}

bool holds_installer(const std::string &mount) {
  struct stat st {};
  return ::stat(cd_path(mount, CD_BIN_DIR, GUI_INSTALLER).c_str(), &st) == 0;
}

}  // namespace

int test_cd_dir(const std::string &dir) {
  struct stat st {};
  if (::stat(cd_path(dir, CD_BIN_DIR, GUI_PROGRAM).c_str(), &st) == 0) return 0;
  return errno == ENOENT || errno == ENOTDIR ? -1 : 0;
}

std::string device_mount_point(const std::string &line) {
  std::istringstream fields(line);
  std::string device, mount;
  if (!(fields >> device >> mount) || device.compare(0, 4, "/dev") != 0) return "";
  const std::string decoded = unescape(mount);
  return decoded.empty() || decoded[0] != '/' ? "" : decoded;
}

bool find_cd_rom_dir(std::string *dir, std::string *why) {
  const std::string path = mounts_file();
  std::ifstream table(path);
  if (!table) {
    *why = system_error("fopen " + path);
    return false;
  }
  dir->clear();
  std::string line;
  while (std::getline(table, line)) {
    const std::string mount = device_mount_point(line);
    if (!mount.empty() && holds_installer(mount)) {
      *dir = mount;
      return true;
    }
  }
  return true;
}

}  // namespace kx7::inst
