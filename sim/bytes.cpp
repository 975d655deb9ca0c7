/*
 * Byte helpers for the simulator: little-endian reads and writes of up to 8 bytes, the checksum
 * over a Buffer that skips its own two bytes at at::CHECKSUM, and conversion between bytes or
 * numbers and hex or decimal text.
 */
#include "bytes.h"

#include <cerrno>
#include <cstdlib>

namespace kx7::sim {

uint64_t get_le(const uint8_t *p, size_t width) {
  uint64_t v = 0;
  // Walks from the highest byte down, so bytes 34 12 with width 2 give 0x1234.
  for (size_t i = width; i-- > 0;) v = (v << 8) | p[i];
  return v;
}

void put_le(uint8_t *p, uint64_t value, size_t width) {
  for (size_t i = 0; i < width; ++i) {
    // Writes the lowest byte first; bits above width bytes are dropped.
    p[i] = static_cast<uint8_t>(value & 0xFF);
    value >>= 8;
  }
}

uint16_t buffer_checksum(const Buffer &buf) {
  uint16_t sum = 0;
  for (size_t i = 0; i < buf.size(); ++i) {
    // The checksum's own bytes are skipped, so storing it cannot change the sum it has to match.
    if (i == at::CHECKSUM || i == at::CHECKSUM + 1) continue;
    sum = static_cast<uint16_t>(sum + buf[i]);
  }
  return sum;
}

bool checksum_ok(const Buffer &buf) {
  return get_le(&buf[at::CHECKSUM], 2) == buffer_checksum(buf);
}

void store_checksum(Buffer &buf) { put_le(&buf[at::CHECKSUM], buffer_checksum(buf), 2); }

std::string to_hex(const uint8_t *p, size_t n, size_t per_line) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(n * 3);
  for (size_t i = 0; i < n; ++i) {
    // A newline takes the place of the blank before every per_line-th byte; per_line 0 keeps
    // everything on one line.
    if (i > 0) out += (per_line > 0 && i % per_line == 0) ? '\n' : ' ';
    out += digits[p[i] >> 4];
    out += digits[p[i] & 0x0F];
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
}  // namespace

std::optional<std::vector<uint8_t>> parse_hex(const std::vector<std::string> &tokens) {
  std::vector<uint8_t> out;
  for (std::string t : tokens) {
    // The prefix is stripped only when something follows it, so a bare "0x" is read as two digits
    // and rejected.
    if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) t = t.substr(2);
    // Tokens of one or two digits are allowed, and odd lengths above two are not: "a" becomes 0a,
    // "abc" fails, "abcd" gives ab cd.
    if (t.empty() || (t.size() > 2 && t.size() % 2 != 0)) return std::nullopt;
    if (t.size() == 1) t = "0" + t;
    for (size_t i = 0; i < t.size(); i += 2) {
      const int hi = hex_digit(t[i]);
      const int lo = hex_digit(t[i + 1]);
      if (hi < 0 || lo < 0) return std::nullopt;
      out.push_back(static_cast<uint8_t>(hi * 16 + lo));
    }
  }
  return out;
}

std::optional<uint64_t> parse_number(const std::string &text) {
  int base = 10;
  std::string digits = text;
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    base = 16;
    digits = digits.substr(2);
  }
  if (digits.empty()) return std::nullopt;
  for (char c : digits) {
    // Every character is checked first, because strtoull would accept leading blanks and signs.
    if (base == 10 ? (c < '0' || c > '9') : hex_digit(c) < 0) return std::nullopt;
  }
  errno = 0;
  char *end = nullptr;
  const unsigned long long v = std::strtoull(digits.c_str(), &end, base);
  // ERANGE reports a value past 64 bits, for example 0x followed by seventeen digits.
  if (errno != 0 || end == nullptr || *end != '\0') return std::nullopt;
  return static_cast<uint64_t>(v);
}

}  // namespace kx7::sim
