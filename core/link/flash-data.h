// A firmware image in memory, as read from an Intel HEX file.
#pragma once

#include <cstdint>

namespace kx7 {

// The flash window a HEX file may fill, counted from its first data byte.
constexpr int FLASH_WINDOW_SIZE = 700000;
// The image holds one more block of 0xFF beyond the window, so the last
// block of a padded length that passes the window is programmed and
// verified from the image like every other.
constexpr int FLASH_IMAGE_SIZE = FLASH_WINDOW_SIZE + 512;

struct FlashData {
  unsigned char image[FLASH_IMAGE_SIZE];  // 0xFF where the file gives nothing
  int32_t length;                         // bytes to program from image[0]
  uint32_t base;                          // flash address of image[0] (set by the first data record)
};

}  // namespace kx7
