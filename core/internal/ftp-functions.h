// The firmware information file's text parsed in memory.
#pragma once

#include "firmware/ftp-functions.h"

namespace kx7 {

// The same over the file's text.
void parse_txt_text(const char *text, size_t size, ftp_hex_file_t *rec);

}  // namespace kx7
