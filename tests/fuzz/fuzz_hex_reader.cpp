// A firmware HEX file as a cut, joined, mistyped or hostile file may hold it:
// the reader either refuses it with a message or yields an image that fits
// its buffer and one of the unit's flash windows.
#include <cstddef>
#include <cstdint>

#include "firmware/flash-hex.h"
#include "internal/flash-hex.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static kx7::FlashData flash;
  kx7::hex_error error;
  const int result = kx7::read_flash_data_text(reinterpret_cast<const char *>(data), size, &flash, &error);
  if (result != 0) {
    if (result != -1 || error.text.empty()) __builtin_trap();
    return 0;
  }
  const int32_t padded = kx7::padded_flash_length(flash.length);
  if (flash.length <= 0 || flash.length > kx7::FLASH_WINDOW_SIZE || !error.text.empty()) __builtin_trap();
  if (kx7::flash_block_count(padded) * 512 > kx7::FLASH_IMAGE_SIZE) __builtin_trap();
  if (uint64_t{flash.base} + static_cast<uint64_t>(padded) > kx7::flash_window_end(flash.base)) __builtin_trap();
  return 0;
}
