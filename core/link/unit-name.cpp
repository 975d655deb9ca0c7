#include "link/unit-name.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "app/data-file.h"
#include "app/paths.h"
#include "base/text.h"
#include "link/field-map.h"

namespace kx7 {

namespace {

std::string unit_option;  // --unit, as the front end passed it

// A name file is a line or two an administrator writes; anything larger is
// not one.
constexpr size_t NAME_FILE_MAX = 16384;

// The first line that is neither empty nor a comment, without the blanks
// and line end around it.
std::string first_line(const std::string &text) {
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t begin = line.find_first_not_of(" \t\r");
    if (begin == std::string::npos || line[begin] == '#') continue;
    const size_t end = line.find_last_not_of(" \t\r");
    return line.substr(begin, end - begin + 1);
  }
  return "";
}

// The remembered file holds a path and the serial's bytes as they came:
// any byte that is not plain visible ASCII, and '%', is written %XX.
std::string escaped(const std::string &raw) {
  std::string out;
  for (const unsigned char c : raw) {
    if (c > 0x20 && c < 0x7F && c != '%') {
      out += static_cast<char>(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

bool unescaped(const std::string &text, std::string *raw) {
  raw->clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      *raw += text[i];
      continue;
    }
    if (i + 2 >= text.size()) return false;
    const unsigned char hi = char_to_hex(text[i + 1]), lo = char_to_hex(text[i + 2]);
    if (hi > 15 || lo > 15) return false;
    *raw += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return true;
}

std::string remembered_text(const remembered_unit &unit) {
  return "path=" + escaped(unit.path) + "\ntransport=" + (unit.transport == TRANSPORT_SERIAL ? "serial" : "file") +
         "\nserial=" + escaped(unit.serial) + "\n";
}

}  // namespace

void set_unit_option(const char *path) { unit_option = path != nullptr ? path : ""; }

unit_name named_unit() {
  if (!unit_option.empty()) return {unit_option, "--unit"};
  if (const char *env = std::getenv(UNIT_ENV); env != nullptr && env[0] != '\0') return {env, UNIT_ENV};
  const std::string file = data_path(UNIT_NAME_FILE);
  std::string text;
  if (file.empty() || !read_data_file(file, text, NAME_FILE_MAX)) return {};
  std::string path = first_line(text);
  if (path.empty()) return {};
  return {std::move(path), file};
}

std::string config_serial(const unsigned char *config_buff) {
  return std::string(reinterpret_cast<const char *>(config_buff + cfg::UNIT_SERIAL), cfg::UNIT_SERIAL_LEN);
}

bool read_remembered_unit(remembered_unit *unit) {
  const std::string file = data_path(LAST_UNIT_FILE);
  std::string text;
  if (file.empty() || !read_data_file(file, text, NAME_FILE_MAX)) return false;
  std::istringstream lines(text);
  std::string line;
  bool path = false, transport = false, serial = false;
  while (std::getline(lines, line)) {
    const size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string key = line.substr(0, equals), value = line.substr(equals + 1);
    if (key == "path") path = unescaped(value, &unit->path) && !unit->path.empty();
    if (key == "serial") serial = unescaped(value, &unit->serial);
    if (key == "transport") {
      transport = value == "file" || value == "serial";
      unit->transport = value == "serial" ? TRANSPORT_SERIAL : TRANSPORT_FILE;
    }
  }
  return path && transport && serial && unit->serial.size() == static_cast<size_t>(cfg::UNIT_SERIAL_LEN);
}

void remember_unit(const _kx7info *info) {
  const std::string file = data_path(LAST_UNIT_FILE);
  if (file.empty()) return;
  const remembered_unit now{info->path, info->transport, config_serial(info->config_buff)};
  const std::string text = remembered_text(now);
  std::string before;
  if (read_data_file(file, before, NAME_FILE_MAX) && before == text) return;
  // Best effort: a unit not remembered is only searched for next time.
  replace_own_data_file(file, text, 0644);
}

}  // namespace kx7
