// Test support for firmware HEX files: sound files are written by a real
// HEX writer (srec_cat); broken ones are built record by record here.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "text.h"  // write_text_file for the files built here

namespace kx7::test {

struct SrecOptions {
  uint32_t offset = 0;     // flash address of the first byte
  int block_size = 16;     // data bytes per record
  int address_length = 4;  // 2: 16-bit, 3: segment (type 02), 4: linear (type 04)
};

// Pseudo-random bytes, the same for the same seed.
std::vector<uint8_t> random_bytes(size_t n, unsigned seed);

// The HEX text srec_cat writes for data (LF line ends); throws when
// srec_cat fails.
std::string srec_cat_hex(const std::vector<uint8_t> &data, const SrecOptions &options,
                         const std::filesystem::path &scratch);

// LF line ends to CR LF.
std::string with_crlf(const std::string &text);
// The text without its last line end.
std::string without_final_line_end(const std::string &text);

// One record with a correct checksum.
std::string hex_record(int type, unsigned address, const std::vector<uint8_t> &data);
inline std::string hex_eof() { return ":00000001FF"; }

}  // namespace kx7::test
