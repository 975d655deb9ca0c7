#include "manifest.h"

#include <sstream>

#include "layout.h"

namespace kx7::inst {

namespace {

constexpr const char *HEADER = "# Files of the KX7 installation, removed by its uninstall\n";
constexpr const char *DATA_TAG = "data ";
constexpr const char *LIB_TAG = "lib ";

bool has_prefix(const std::string &text, const std::string &prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

// The path after tag, when the line has that tag.
bool tagged(const std::string &line, const std::string &tag, std::string *path) {
  if (!has_prefix(line, tag)) return false;
  *path = line.substr(tag.size());
  return true;
}

bool stays_inside(const std::string &path) {
  if (path.empty() || path[0] == '/') return false;
  std::istringstream parts(path);
  std::string part;
  while (std::getline(parts, part, '/'))
    if (part.empty() || part == "." || part == "..") return false;
  return path.back() != '/';
}

}  // namespace

std::string manifest_text(const Manifest &m) {
  std::string out = HEADER;
  for (const std::string &p : m.data) out += DATA_TAG + p + '\n';
  for (const std::string &p : m.lib) out += LIB_TAG + p + '\n';
  return out;
}

Manifest parse_manifest(const std::string &text, std::vector<std::string> *refused) {
  Manifest m;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::string path;
    if (tagged(line, DATA_TAG, &path) && stays_inside(path))
      m.data.push_back(path);
    else if (tagged(line, LIB_TAG, &path) && stays_inside(path) && has_prefix(path, LIB_MEMBER_DIR))
      m.lib.push_back(path);
    else
      refused->push_back(line);
  }
  return m;
}

}  // namespace kx7::inst
