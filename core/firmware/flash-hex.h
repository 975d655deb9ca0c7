// The firmware HEX file reader: Intel HEX records into a FlashData image.
// Nothing here prints or talks to the unit; a refused file comes back as a
// text (with the line it concerns) for the front end to show and log.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "link/flash-data.h"

namespace kx7 {

// ':' and the digits of the longest record: 5 + 255 bytes, two digits each.
constexpr int HEX_LINE_MAX = 521;
// The largest file that can hold a firmware image: every byte of the window
// in a record of its own (15 characters with CR LF), each behind an
// extended address record (17), and the end-of-file record (13).
constexpr int64_t HEX_FILE_MAX_BYTES = int64_t{FLASH_WINDOW_SIZE} * (15 + 17) + 13;

// Why a file was refused: the message as shown and logged, and the line it
// concerns (0 when it concerns the file as a whole).
struct hex_error {
  int line = 0;
  std::string text;
};

// What process_one_line makes of one record.
enum hex_line_result : int {
  HEX_GO_ON = 0,          // stored, or a record type without meaning here
  HEX_END_OF_FILE = 1,    // type 01
  HEX_OUT_OF_RANGE = 2,   // a data record outside the image's window; *address says where
  HEX_BAD_EXTENDED = 3,   // a type 02 or 04 record whose count is not 2
};

// The reader's state for one file: nothing carries over to the next file.
struct hex_state {
  FlashData *flash = nullptr;
  uint64_t extended = 0;  // from the last type 02 or 04 record
  bool base_set = false;  // a data record has fixed flash->base
};

// Clears the image (0xFF), its length and base, and starts a file.
void hex_state_begin(hex_state *state, FlashData *flash);

// One well-formed record (checked by the caller: ':' first, hex digits
// only, an even digit count, count byte matching, checksum good), as digit
// values of its `length` characters. Stores a data record into the image.
int process_one_line(const unsigned char *digits, int length, hex_state *state, uint64_t *address);

// The unit's flash has two windows: the low one from address 0 and the high
// one from flash::HIGH_BASE (selected by a command before an image based
// there), flash::WINDOW_SIZE bytes each. An image lies inside one of them,
// based anywhere in the low window or at the start of the high one. The end
// of the window that takes an image based at base; 0 when none does.
uint64_t flash_window_end(uint64_t base);

// Reads and checks the whole file into flash. 0, or -1 with error filled.
// Only a regular file is read. The file must end its records with an
// end-of-file record, followed by blank lines at most, hold at least one
// data byte, and its image (padded to whole blocks) must lie in one of the
// unit's flash windows.
int read_set_flash_data(const char *path, FlashData *flash, hex_error *error);

// The length programmed for a data length: whole 512-byte blocks, where a
// length that is already a multiple of 512 gains one block of 0xFF and one
// that is one short of a multiple stays (the block loop covers its last byte).
int32_t padded_flash_length(int32_t length);
// Blocks the upgrade sends for a (padded) length.
int flash_block_count(int32_t length);

}  // namespace kx7
