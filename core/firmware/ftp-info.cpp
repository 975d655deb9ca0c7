// The firmware information text file: which one the unit needs, and what it
// says of the current HEX file.
#include <cstring>
#include <string>
#include <string_view>

#include "app/data-file.h"
#include "link/field-map.h"
#include "firmware/ftp-functions.h"
#include "internal/ftp-functions.h"

namespace kx7 {

namespace {

enum class info_key { none, name, version, date, size };

bool is_control(unsigned char c) { return c < 0x20 || c == 0x7F; }

// A line without any CR or LF characters.
std::string without_line_ends(std::string_view line) {
  std::string out;
  out.reserve(line.size());
  for (char c : line)
    if (c != '\r' && c != '\n') out += c;
  return out;
}

info_key key_of(const std::string &line) {
  if (line == "HexFileName") return info_key::name;
  if (line == "UpgradeVersion") return info_key::version;
  if (line == "HexFileDate") return info_key::date;
  if (line == "HexFileSize") return info_key::size;
  return info_key::none;
}

// Copies text cut to the field, stopping at a NUL; with strip, control
// characters are left out (the text is printed as it stands).
void store_text(char *field, size_t size, const std::string &value, bool strip) {
  size_t n = 0;
  for (char c : value) {
    if (c == '\0' || n + 1 >= size) break;
    if (strip && is_control(static_cast<unsigned char>(c))) continue;
    field[n++] = c;
  }
  field[n] = '\0';
}

// The leading decimal digits, held within 32 bits.
int32_t leading_number(const std::string &value) {
  int64_t n = 0;
  for (char c : value) {
    if (c < '0' || c > '9') break;
    n = n * 10 + (c - '0');
    if (n > INT32_MAX) return INT32_MAX;
  }
  return static_cast<int32_t>(n);
}

void store(ftp_hex_file_t *rec, info_key key, const std::string &value) {
  switch (key) {
    case info_key::name:
      store_text(rec->hex_file_name, sizeof rec->hex_file_name, value, false);
      break;
    case info_key::version:
      store_text(rec->upgrade_version, sizeof rec->upgrade_version, value, true);
      break;
    case info_key::date:
      store_text(rec->hex_file_date, sizeof rec->hex_file_date, value, true);
      break;
    case info_key::size:
      rec->hex_file_size = leading_number(value);
      break;
    case info_key::none:
      break;
  }
}

// The firmware each product line has: its information file on the server
// and the names its HEX files are given.
struct firmware_family {
  const char *info_file;
  const char *hex_pattern;
};

const firmware_family *family_of(int array_type, int variant) {
  static constexpr firmware_family mirvox{"MirvoxTxt.txt", "Mirvox*_U.hex"};
  static constexpr firmware_family bayvok{"BayvokTxt.txt", "Bayvok*_U.hex"};
  static constexpr firmware_family kopvane{"KopvaneTxt.txt", "Kopvane*_U.hex"};
  static constexpr firmware_family replun{"ReplunTxt.txt", "Replun*_U.hex"};
  switch (array_type) {
    case arr::TYPE_MIRVOX:
      return variant == arr::VARIANT_BAYVOK ? &bayvok : &mirvox;
    case arr::TYPE_KOPVANE:
      return &kopvane;
    case arr::TYPE_REPLUN:
      return &replun;
    default:
      return nullptr;
  }
}

}  // namespace

const char *info_file_name(int array_type, int variant) {
  const firmware_family *f = family_of(array_type, variant);
  return f != nullptr ? f->info_file : nullptr;
}

const char *firmware_file_pattern(int array_type, int variant) {
  const firmware_family *f = family_of(array_type, variant);
  return f != nullptr ? f->hex_pattern : nullptr;
}

void parse_txt_text(const char *text, size_t size, ftp_hex_file_t *rec) {
  std::memset(rec, 0, sizeof *rec);
  const std::string_view all(text, size);
  info_key pending = info_key::none;  // a key line was read; its value comes next
  size_t start = 0;
  while (start < all.size()) {
    size_t end = all.find('\n', start);
    if (end == std::string_view::npos) end = all.size();
    const std::string line = without_line_ends(all.substr(start, end - start));
    start = end + 1;
    if (pending != info_key::none) {
      store(rec, pending, line);
      pending = info_key::none;
    } else {
      pending = key_of(line);
    }
  }
}

void parse_txt_file(const char *name, ftp_hex_file_t *rec) {
  std::memset(rec, 0, sizeof *rec);
  std::string text;
  if (!read_data_file(firmware_file_path(name), text, INFO_FILE_MAX_BYTES)) return;
  parse_txt_text(text.data(), text.size(), rec);
}

bool is_plain_file_name(const char *name) {
  if (name == nullptr || name[0] == '\0') return false;
  if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
  for (const char *p = name; *p; ++p)
    if (*p == '/' || is_control(static_cast<unsigned char>(*p))) return false;
  return true;
}

}  // namespace kx7
