/*
 * Reads the mount table line by line, takes each "/dev" line's mount-point field with its octal
 * escapes decoded, and compares it with a wanted mount point, trailing slashes aside on both
 * sides.
 */
#include "link/mount-table.h"

#include <fstream>
#include <sstream>
#include <utility>

#include "app/paths.h"

namespace kx7 {

namespace {
bool is_octal(char c) { return c >= '0' && c <= '7'; }

std::string decode_escapes(const std::string &field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    // An escape is taken only when three octal digits follow the backslash; otherwise the
    // backslash is copied as it stands.
    if (field[i] == '\\' && i + 3 < field.size() && is_octal(field[i + 1]) && is_octal(field[i + 2]) &&
        is_octal(field[i + 3])) {
      // For example "\040" gives 0*64 + 4*8 + 0 = 32, a blank.
      out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
      i += 3;
    } else {
      out += field[i];
    }
  }
  return out;
}
std::string without_trailing_slashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}
}  // namespace

bool unit_candidate(const std::string &line, std::string &mount_point) {
  if (line.compare(0, 4, "/dev") != 0) return false;
  std::istringstream fields(line);
  std::string device, mount;
  if (!(fields >> device >> mount)) return false;
  std::string decoded = decode_escapes(mount);
  if (decoded.empty() || decoded[0] != '/' || decoded.find('\0') != std::string::npos) return false;
  mount_point = std::move(decoded);
  return true;
}

bool volume_mounted_at(const std::string &mount_point) {
  std::ifstream mounts(mounts_path());
  // Trimmed once here, so "/mnt/kx7/" matches a listed "/mnt/kx7".
  const std::string wanted = without_trailing_slashes(mount_point);
  std::string line, listed;
  while (std::getline(mounts, line))
    if (unit_candidate(line, listed) && without_trailing_slashes(listed) == wanted) return true;
  return false;
}

}  // namespace kx7
