// The firmware information file as the server (or anyone on the way) may
// send it: every field ends inside its buffer and the texts that are printed
// carry no control characters.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "firmware/ftp-functions.h"
#include "internal/ftp-functions.h"

namespace {

bool printable(const char *field, size_t size) {
  const size_t n = strnlen(field, size);
  if (n == size) return false;
  for (size_t i = 0; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(field[i]);
    if (c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  kx7::ftp_hex_file_t rec;
  kx7::parse_txt_text(reinterpret_cast<const char *>(data), size, &rec);
  if (strnlen(rec.hex_file_name, sizeof rec.hex_file_name) == sizeof rec.hex_file_name) __builtin_trap();
  if (!printable(rec.upgrade_version, sizeof rec.upgrade_version)) __builtin_trap();
  if (!printable(rec.hex_file_date, sizeof rec.hex_file_date)) __builtin_trap();
  if (rec.hex_file_size < 0) __builtin_trap();
  if (kx7::is_plain_file_name(rec.hex_file_name) && std::strchr(rec.hex_file_name, '/') != nullptr) __builtin_trap();
  return 0;
}
