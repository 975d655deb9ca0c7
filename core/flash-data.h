// A firmware image in memory, as read from an Intel HEX file.
#pragma once

#include <cstdint>

namespace kx7 {

constexpr int FLASH_IMAGE_SIZE = 700000;

struct FlashData {
  unsigned char image[FLASH_IMAGE_SIZE];  // 0xFF where the file gives nothing
  int32_t length;                         // bytes to program from image[0]
  int32_t base;                           // flash address of image[0]; -1 before the first record
};

}  // namespace kx7
