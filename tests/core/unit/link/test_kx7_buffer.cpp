/*
 * These tests cover the command buffer. init_kx7_buffer writes a fixed header and zeroes the rest,
 * and the caller then sets the command and sub-command bytes. set_kx7buff_chksum last stores a
 * wrapping byte sum, low byte in 254 and high byte in 255. A process-wide sequence number sits in
 * bytes 18 and 19 and rises by one from one buffer to the next, so the first-buffer check runs in
 * a fresh process. The serial send and receive sizes are looked up from the command and
 * sub-command bytes alone.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>

#include "link/kx7.h"
#include "internal/kx7-internal.h"

namespace kx7 {
namespace {

using Buffer = std::array<unsigned char, CMD_BUFF_ALLOC>;

// Builds a configuration read exactly as the operations do.
Buffer config_read() {
  Buffer b;
  // Filled with 0xEE first so that any byte init_kx7_buffer leaves alone shows up.
  b.fill(0xEE);
  init_kx7_buffer(b.data());
  b[hdr::CMD] = CMD_READ_BUFFER;
  b[hdr::SUB] = BUFF_CONFIG;
  set_kx7buff_chksum(b.data());
  return b;
}

// The sequence counter is process-wide, so the first buffer of a run is
// checked in a freshly started copy of this test binary.
TEST(CommandBufferDeathTest, FirstBufferOfARunCarriesSequenceAndKnownChecksum) {
  // The threadsafe style re-runs the test binary for the child, so the child's counter starts at
  // its initial value whatever earlier tests in this process did.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const Buffer first = config_read();
        const Buffer second = config_read();
        const bool ok = first[18] == 0x34 && first[19] == 0x12 && first[254] == 0xFB && first[255] == 0x06 &&
                        second[18] == 0x35 && second[19] == 0x12;
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(CommandBuffer, HeaderBytesAndClearedTail) {
  Buffer b;
  b.fill(0xEE);
  init_kx7_buffer(b.data());
  const std::array<unsigned char, 8> sig{0x56, 0x45, 0x4D, 0x54, 0x25, 0x01, 0xB0, 0xFD};
  for (size_t i = 0; i < sig.size(); ++i) EXPECT_EQ(b[i], sig[i]) << i;
  EXPECT_EQ(b[11], 0xAA);
  EXPECT_EQ(b[12], 0x55);
  EXPECT_EQ(b[17], 0xA5);
  EXPECT_EQ(b[hdr::STATUS], 0xFF);
  EXPECT_EQ(b[21], 0xFF);
  for (int i = 24; i < CMD_BUFF_ALLOC; ++i) EXPECT_EQ(b[i], 0) << i;  // spare byte 1024 included
}

TEST(CommandBuffer, ChecksumIsWrappingByteSumWithItsOwnBytesZero) {
  Buffer b;
  b.fill(0);
  init_kx7_buffer(b.data());
  for (int i = DATA_OFFSET; i < DATA_OFFSET + DATA_SIZE; ++i) b[i] = 0xFF;  // forces a wrap
  // Nonzero values put in the checksum bytes beforehand show that set_kx7buff_chksum leaves them
  // out of the sum instead of adding their old contents.
  b[254] = 0x12;
  b[255] = 0x34;
  set_kx7buff_chksum(b.data());
  unsigned sum = 0;
  for (int i = 0; i < CMD_BUFF_SIZE; ++i)
    if (i != 254 && i != 255) sum += b[i];
  EXPECT_EQ(b[254], sum & 0xFF);
  EXPECT_EQ(b[255], (sum >> 8) & 0xFF);
}

struct SizeCase {
  int cmd, sub, send, receive;
};

TEST(SerialSizes, TableByCommandAndSubCommand) {
  // -1 in both directions means the pair is not in the table. Command 12 is listed with
  // sub-commands 0 and 2 but not 1, so for some commands the sub-command decides.
  const SizeCase cases[] = {
      {1, 8, 256, 256},  {2, 1, 256, 256},  {4, 0, 256, 768},   {4, 2, 256, 768}, {5, 0, 768, 256},
      {8, 0, 256, 256},  {10, 1, 256, 256}, {11, 255, 256, 256}, {12, 0, 256, 768}, {12, 2, 768, 256},
      {12, 1, -1, -1},   {3, 1, -1, -1},    {6, 0, -1, -1},     {7, 0, -1, -1},   {9, 0, -1, -1},
      {0, 0, -1, -1},    {13, 0, -1, -1},   {255, 0, -1, -1},
  };
  for (const SizeCase &c : cases) {
    // Zero-filled so only the two bytes set below can affect the lookup.
    Buffer b{};
    b[hdr::CMD] = static_cast<unsigned char>(c.cmd);
    b[hdr::SUB] = static_cast<unsigned char>(c.sub);
    EXPECT_EQ(ser_send_size(b.data()), c.send) << c.cmd << "/" << c.sub;
    EXPECT_EQ(ser_recieve_size(b.data()), c.receive) << c.cmd << "/" << c.sub;
  }
}

}  // namespace
}  // namespace kx7
