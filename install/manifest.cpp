/*
 * Writes and reads the uninstall manifest. manifest_text writes a header and then each data path
 * and each lib path after its tag, escaped by escape_name. parse_manifest splits the text into
 * lines, skips blank lines and '#' lines, and unescapes the rest. It keeps a path only when the
 * check for its tag passes: installed_data_name or installed_lib_name. Those checks run on the
 * unescaped path, so an escape cannot bring back a '/', "..", or a control character in a name.
 */
#include "manifest.h"

#include <cstdio>

#include "layout.h"

namespace kx7::inst {

namespace {

// Starts with '#', so parse_manifest skips it.
constexpr const char *HEADER = "# Files of the KX7 installation, removed by its uninstall\n";
constexpr const char *DATA_TAG = "data ";
constexpr const char *LIB_TAG = "lib ";

bool has_prefix(const std::string &text, const std::string &prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

// Bytes 0x00 to 0x1f and DEL. The unsigned char cast keeps bytes from 0x80 up above 0x7f, so they
// pass unchanged.
bool control(unsigned char c) { return c < 0x20 || c == 0x7f; }

}  // namespace

std::string escape_name(const std::string &path) {
  std::string out;
  for (const char c : path) {
    // The backslash is doubled, so a name holding backslash then 'n' is written "\\n" and reads
    // back as those two characters, not as a line end.
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (control(static_cast<unsigned char>(c))) {
      // Room for a backslash, 'x', two hex digits and the NUL; for example, byte 0x07 becomes
      // "\x07".
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned char>(c));
      out += hex;
    } else {
      out += c;
    }
  }
  return out;
}

namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The path an escaped entry stands for; false for a broken escape.
bool unescaped(const std::string &text, std::string *path) {
  path->clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      *path += text[i];
      continue;
    }
    // A backslash at the very end has nothing to escape.
    if (++i == text.size()) return false;
    if (text[i] == '\\') {
      *path += '\\';
    } else if (text[i] == 'n') {
      *path += '\n';
    } else if (text[i] == 'x' && i + 2 < text.size() && hex_digit(text[i + 1]) >= 0 && hex_digit(text[i + 2]) >= 0) {
      *path += static_cast<char>(hex_digit(text[i + 1]) * 16 + hex_digit(text[i + 2]));
      // Together with the loop's ++i, this steps past the second hex digit.
      i += 2;
    } else {
      return false;
    }
  }
  return true;
}

// The path after tag, when the line has that tag and a sound escape.
bool tagged(const std::string &line, const std::string &tag, std::string *path) {
  return has_prefix(line, tag) && unescaped(line.substr(tag.size()), path);
}

// The file name right under dir/, when path is one: no further directory,
// not "." or "..", no control character.
bool name_in(const std::string &path, const std::string &dir, std::string *name) {
  // dir carries its trailing '/', so "bin" alone or "binx/a" does not match "bin/".
  if (!has_prefix(path, dir)) return false;
  *name = path.substr(dir.size());
  return !name->empty() && *name != "." && *name != ".." && name->find('/') == std::string::npos &&
         !has_control_character(*name);
}

}  // namespace

bool has_control_character(const std::string &name) {
  for (const char c : name)
    if (control(static_cast<unsigned char>(c))) return true;
  return false;
}

bool installed_data_name(const std::string &path) {
  // Exact whole paths only: the uninstaller, the launcher and each program name in BIN_DIR.
  if (path == UNINSTALL_NAME || path == std::string(BIN_DIR) + '/' + LAUNCHER_NAME) return true;
  for (const char *program : PROGRAM_NAMES)
    if (path == std::string(BIN_DIR) + '/' + program) return true;
  std::string name;
  // An image is a single name right in IMAGES_DIR that holds IMAGE_MARK anywhere.
  return name_in(path, std::string(IMAGES_DIR) + '/', &name) && name.find(IMAGE_MARK) != std::string::npos;
}

bool installed_lib_name(const std::string &path) {
  std::string name;
  if (!name_in(path, LIB_MEMBER_DIR, &name) || !has_prefix(name, "lib")) return false;
  // Only the first ".so" after "lib" counts. "libfoo.so.1" passes, because '.' follows it.
  // "lib.sox.so" fails, because its first ".so" is followed by 'x'.
  const size_t so = name.find(".so", 3);
  return so != std::string::npos && (so + 3 == name.size() || name[so + 3] == '.');
}

std::string manifest_text(const Manifest &m) {
  std::string out = HEADER;
  for (const std::string &p : m.data) out += DATA_TAG + escape_name(p) + '\n';
  for (const std::string &p : m.lib) out += LIB_TAG + escape_name(p) + '\n';
  return out;
}

Manifest parse_manifest(const std::string &text, std::vector<std::string> *refused) {
  Manifest m;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    // A final line end does not make an empty entry: the loop stops at the text's end.
    if (line.empty() || line[0] == '#') continue;
    std::string path;
    // A data line that fails its name check falls through to the lib test, which fails on the tag,
    // so the line is refused.
    if (tagged(line, DATA_TAG, &path) && installed_data_name(path))
      m.data.push_back(path);
    else if (tagged(line, LIB_TAG, &path) && installed_lib_name(path))
      m.lib.push_back(path);
    else
      refused->push_back(line);
  }
  return m;
}

}  // namespace kx7::inst
