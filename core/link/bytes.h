// Little-endian fields of the unit's buffers and the fixed marker bytes of
// the flash commands and the serial frame: the one place that reads and
// writes multi-byte values, so a width or byte order is never repeated.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kx7 {

inline unsigned get_le16(const unsigned char *p) {
  return static_cast<unsigned>(p[0]) | (static_cast<unsigned>(p[1]) << 8);
}

inline uint32_t get_le32(const unsigned char *p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

inline uint64_t get_le64(const unsigned char *p) {
  uint64_t value = 0;
  for (int k = 7; k >= 0; --k) value = (value << 8) | p[k];
  return value;
}

// Stores the low 16 bits of value.
inline void put_le16(unsigned char *p, unsigned value) {
  p[0] = static_cast<unsigned char>(value & 0xFF);
  p[1] = static_cast<unsigned char>((value >> 8) & 0xFF);
}

inline void put_le32(unsigned char *p, uint32_t value) {
  for (int k = 0; k < 4; ++k) p[k] = static_cast<unsigned char>((value >> (8 * k)) & 0xFF);
}

inline void put_le64(unsigned char *p, uint64_t value) {
  for (int k = 0; k < 8; ++k) p[k] = static_cast<unsigned char>((value >> (8 * k)) & 0xFF);
}

// Flash commands (code 12 sub-commands, code 2 marker bytes, code 1 values).
namespace flash {
constexpr int READ = 0;             // flash_support: read one block back
constexpr int WRITE = 2;            // flash_support: program one block
constexpr size_t BLOCK = 512;
constexpr unsigned char WRITE_MARK0 = 0x22;  // program: bytes 24, 25
constexpr unsigned char WRITE_MARK1 = 0x11;
constexpr unsigned char RESET_MARK0 = 0x11;  // invalidate: bytes 24, 25
constexpr unsigned char RESET_MARK1 = 0x22;
constexpr int RESET_IMAGE_BYTE = 95;          // image byte sent as byte 26 of the invalidate
constexpr int RESET_INVALIDATE = 1;           // reset_pointers value that invalidates and erases
constexpr int POINTERS_VALIDATE = 1;          // set_pointers value that validates the new firmware
constexpr int POINTERS_HIGH_WINDOW = 8;       // set_pointers value before an image based at HIGH_BASE
constexpr uint32_t HIGH_BASE = 0x1000000;  // the high window; the low one starts at 0
constexpr uint32_t WINDOW_SIZE = 0x1000000;  // each window's length
}  // namespace flash

// The check word of one flash block: the sum of its 256 little-endian
// 16-bit words, in 32 bits (the command carries its low 16 bits).
inline uint32_t flash_check_word(const unsigned char *block) {
  uint32_t sum = 0;
  for (size_t i = 0; i < flash::BLOCK; i += 2) sum += block[i] + 256u * block[i + 1];
  return sum;
}

// The serial frame header in front of the command buffer.
namespace frame {
constexpr int HEADER_SIZE = 16;
constexpr int MAGIC = 0;           // "remote", 6 letters, no terminator
constexpr int MAGIC_LEN = 6;
constexpr int SEND_SIZE = 7;       // 2 bytes
constexpr int RECEIVE_SIZE = 9;    // 2 bytes
constexpr int END_MARK = 15;       // carriage return
constexpr unsigned char END_MARK_VALUE = 0x0D;
}  // namespace frame

}  // namespace kx7
