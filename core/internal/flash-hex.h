// The HEX reader's pieces below the file: record checksums and a file's text in memory.
#pragma once

#include "firmware/flash-hex.h"

namespace kx7 {

// The checksum sum of a record whose characters were turned into digit
// values (digits[i] belongs to character i; position 0 is the ':'): the
// bytes from position 1 up to, not including, the last pair. Not reduced
// modulo 256.
int calculate_hex_file_line_chk_sum(const unsigned char *digits, int length);

// The same over a file's text already in memory.
int read_flash_data_text(const char *text, size_t size, FlashData *flash, hex_error *error);

}  // namespace kx7
