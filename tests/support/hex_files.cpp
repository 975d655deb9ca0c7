/*
 * Builds HEX text for firmware tests: random_bytes gives repeatable data, srec_cat_hex writes it
 * as a binary file in scratch and has srec_cat turn it into Intel HEX, and the rest alter that
 * text or build single records by hand.
 */
#include "hex_files.h"

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <stdexcept>

#include "base/child.h"

namespace kx7::test {

std::vector<uint8_t> random_bytes(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::vector<uint8_t> out(n);
  // Each byte is the low eight bits of one generator output, so the same seed gives the same
  // bytes.
  for (auto &b : out) b = static_cast<uint8_t>(gen() & 0xFF);
  return out;
}

std::string srec_cat_hex(const std::vector<uint8_t> &data, const SrecOptions &o,
                         const std::filesystem::path &scratch) {
  const std::string bin = (scratch / "srec-in.bin").string();
  const std::string hex = (scratch / "srec-out.hex").string();
  {
    std::ofstream out(bin, std::ios::binary);
    out.write(reinterpret_cast<const char *>(data.data()), static_cast<std::streamsize>(data.size()));
  }
  const std::string offset = std::to_string(o.offset);
  const std::string block = std::to_string(o.block_size);
  const std::string address_length = "-address-length=" + std::to_string(o.address_length);
  const char *argv[] = {"srec_cat",    bin.c_str(),    "-binary",        "-offset",       offset.c_str(),
                        "-o",          hex.c_str(),    "-intel",         address_length.c_str(),
                        "-Output_Block_Size", block.c_str(), nullptr};
  const int status = run_and_wait(const_cast<char *const *>(argv));
  // A negative result, or anything but a normal exit with status 0, throws.
  if (status < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("srec_cat failed");
  return read_text_file(hex);
}

std::string with_crlf(const std::string &text) {
  std::string out;
  for (char c : text) {
    // Every LF gets a CR before it, so text that already has CR LF ends up with CR CR LF.
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

std::string without_final_line_end(const std::string &text) {
  std::string out = text;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

std::string hex_record(int type, unsigned address, const std::vector<uint8_t> &data) {
  // Length, address high byte, address low byte, type; only the low 16 bits of address are kept,
  // and a data length above 255 wraps.
  std::vector<uint8_t> bytes = {static_cast<uint8_t>(data.size()), static_cast<uint8_t>(address >> 8),
                                static_cast<uint8_t>(address & 0xFF), static_cast<uint8_t>(type)};
  bytes.insert(bytes.end(), data.begin(), data.end());
  unsigned sum = 0;
  for (uint8_t b : bytes) sum += b;
  // The checksum makes all the bytes sum to 0 mod 256: for the end record 00 00 00 01 the sum is
  // 1, so the checksum is 0xFF.
  bytes.push_back(static_cast<uint8_t>((256 - sum % 256) % 256));
  std::string out = ":";
  char pair[3];
  for (uint8_t b : bytes) {
    std::snprintf(pair, sizeof pair, "%02X", b);
    out += pair;
  }
  return out;
}

}  // namespace kx7::test
