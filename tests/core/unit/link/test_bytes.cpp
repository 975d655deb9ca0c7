// Little-endian numbers in the unit's buffers and the flash block's check word.
#include "link/bytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>

namespace kx7 {
namespace {

TEST(LittleEndian, ReadAndWrite) {
  const unsigned char bytes[8] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
  EXPECT_EQ(get_le64(bytes), 0x0807060504030201ull);
  const unsigned char top[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(get_le64(top), std::numeric_limits<uint64_t>::max());
  EXPECT_EQ(get_le16(bytes), 0x0201u);

  unsigned char out[3] = {0, 0, 0x5A};
  put_le16(out, 0xBEEF);
  EXPECT_EQ(out[0], 0xEF);
  EXPECT_EQ(out[1], 0xBE);
  EXPECT_EQ(out[2], 0x5A);
  EXPECT_EQ(get_le16(out), 0xBEEFu);
  put_le16(out, 60000 * 3);  // only the low 16 bits are stored
  EXPECT_EQ(get_le16(out), (60000u * 3) & 0xFFFF);

  unsigned char wide[8] = {};
  put_le32(wide, 0x01000200u);
  EXPECT_EQ(wide[0], 0x00);
  EXPECT_EQ(wide[1], 0x02);
  EXPECT_EQ(wide[3], 0x01);
  EXPECT_EQ(get_le32(wide), 0x01000200u);
  put_le64(wide, 0x8000000000000001ull);
  EXPECT_EQ(wide[0], 0x01);
  EXPECT_EQ(wide[7], 0x80);
}

TEST(FlashCheckWord, SumsLittleEndianWords) {
  unsigned char block[512];
  memset(block, 0xFF, sizeof block);
  // 256 words of 0xFFFF: the command carries 0x00 0xFF.
  EXPECT_EQ(flash_check_word(block), 0xFFFF00u);
  memset(block, 0, sizeof block);
  block[0] = 0x34;
  block[1] = 0x12;
  block[511] = 0x01;  // high byte of the last word
  EXPECT_EQ(flash_check_word(block), 0x1234u + 0x100u);
}

}  // namespace
}  // namespace kx7
