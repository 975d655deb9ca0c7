/*
 * Reads and writes fields of the 512-byte configuration and array blocks at fixed offsets. The
 * channel helpers find a channel's block inside the array block, and the text helpers fill
 * fixed-width fields padded with blanks.
 */
#include "unit-buffers.h"

#include "bytes.h"

namespace kx7::sim {

bool valid_channel(int channel) { return channel >= 1 && channel <= CHANNELS; }

// Any value other than 2 maps to channel 1's block.
size_t channel_block(int channel) { return channel == 2 ? arr::CH2_BLOCK : arr::CH1_BLOCK; }

bool drive_present(const Block &array, int channel) {
  return array[channel_block(channel) + chan::PRESENT] != 0;
}

bool drive_failed(const Block &array, int channel) {
  return drive_present(array, channel) && array[channel_block(channel) + chan::STATE] == chan::FAILED;
}

bool drive_usable(const Block &array, int channel) {
  return drive_present(array, channel) && !drive_failed(array, channel);
}

uint64_t drive_sectors(const Block &array, int channel) {
  return get_le(&array[channel_block(channel) + chan::SECTORS], 8);
}

// Only the byte value 1 means channel 2; any other value reads as channel 1.
int active_channel(const Block &array) { return array[arr::ACTIVE_CHANNEL] == 1 ? 2 : 1; }

int other_channel(int channel) { return channel == 1 ? 2 : 1; }

bool put_text(Block &b, size_t at, size_t len, const std::string &text) {
  if (text.size() > len) return false;
  for (size_t i = 0; i < len; ++i)
    b[at + i] = i < text.size() ? static_cast<uint8_t>(text[i]) : ' ';
  return true;
}

bool put_swapped_text(Block &b, size_t at, size_t len, const std::string &text) {
  if (!put_text(b, at, len, text)) return false;
  // Pairs are swapped after padding, so "ABC" in 4 bytes becomes "BA" then " C". With an odd len
  // the last byte stays in place.
  for (size_t i = 0; i + 1 < len; i += 2) std::swap(b[at + i], b[at + i + 1]);
  return true;
}

}  // namespace kx7::sim
