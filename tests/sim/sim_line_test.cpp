// kx7sim's serial line paced at a baud rate, and a firmware upgrade over
// the real volume and the real line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "raw_exchange.h"
#include "sim_process.h"

namespace kx7::test {
namespace {

TEST(SimLine, BaudRatePacesTheExchange) {
  // 38400 baud is set here; the timing check below relies on it.
  SimProcess sim(SimOptions{false, true, "ttyS0", 38400});
  const RawBuffer cmd = make_command(4, 0);
  const auto start = std::chrono::steady_clock::now();
  const auto got = serial_exchange(sim.serial_device(), cmd, 256, 768, 768);
  const auto took = std::chrono::steady_clock::now() - start;
  ASSERT_EQ(got.size(), 768u);
  EXPECT_EQ(got[20], 0);
  EXPECT_EQ(got[256], 0x5A);
  // 272 bytes in and 768 out at 3840 bytes a second: the answer cannot be
  // complete sooner.
  EXPECT_GE(took, std::chrono::milliseconds(1040 * 1000 / 3840));
}

class SimUpgradeOver : public ::testing::TestWithParam<bool> {
 protected:
  // Over the line when serial, else over the command file.
  RawBuffer send(SimProcess &sim, RawBuffer cmd, int send_size, int recv_size) {
    // Only the low sequence byte changes; byte 19 keeps the 0x12 from make_command. Each send gets
    // a new sequence number and is resealed after the change.
    cmd[18] = static_cast<uint8_t>(++seq_);
    seal(cmd);
    if (!GetParam()) return file_exchange(sim.volume(), cmd);
    const auto got = serial_exchange(sim.serial_device(), cmd, send_size, recv_size, recv_size);
    RawBuffer r{};
    // A short serial answer leaves the rest of r zero.
    std::copy(got.begin(), got.end(), r.begin());
    return r;
  }
  uint8_t seq_ = 0;
};

// The erase carries 0x11 and 0x22 at bytes 24 and 25, and each program block carries them swapped.
// The program also carries a check word at 26 and 27: the low 16 bits of the sum of the block's
// little-endian 16-bit words.
TEST_P(SimUpgradeOver, EraseProgramVerifyValidate) {
  SimProcess sim(SimOptions{!GetParam(), GetParam(), "ttyS0"});
  RawBuffer erase = make_command(2, 1);
  erase[24] = 0x11;
  erase[25] = 0x22;
  ASSERT_EQ(send(sim, erase, 256, 256)[20], 0);
  std::vector<uint8_t> block(512);
  for (int b = 0; b < 2; ++b) {
    RawBuffer prog = make_command(12, 2);
    uint32_t sum = 0;
    for (int i = 0; i < 512; ++i) block[i] = static_cast<uint8_t>(i + b);
    for (int i = 0; i < 512; i += 2) sum += block[i] + 256u * block[i + 1];
    prog[24] = 0x22;
    prog[25] = 0x11;
    prog[26] = static_cast<uint8_t>(sum);
    prog[27] = static_cast<uint8_t>(sum >> 8);
    prog[61] = static_cast<uint8_t>(2 * b);  // 0x000, 0x200
    std::copy(block.begin(), block.end(), prog.begin() + 256);
    ASSERT_EQ(send(sim, prog, 768, 256)[20], 0);
  }
  // The mismatch fault is set at 0x201, one byte into the second block. That block holds (i + 1),
  // so reading back at 0x200 gives 1 at offset 0. Offset 1 would hold 2 but comes back as ~2.
  sim.ctl("fault flash-mismatch 0x201");
  RawBuffer read = make_command(12, 0);
  read[61] = 2;
  const RawBuffer r = send(sim, read, 256, 768);
  ASSERT_EQ(r[20], 0);
  EXPECT_EQ(r[256 + 0], 1);
  EXPECT_EQ(r[256 + 1], static_cast<uint8_t>(~2)) << "the corrupted byte";
  ASSERT_EQ(send(sim, make_command(1, 1), 256, 256)[20], 0);

  const auto rec = sim.received();
  // Five records: the erase, the two program blocks, the read-back and the final command. So
  // rec[2] is the block at 0x200 and rec[3] is the corrupted read.
  ASSERT_EQ(rec.size(), 5u);
  EXPECT_EQ(rec[2].flash_address, 0x200u);
  EXPECT_EQ(rec[2].transport, GetParam() ? "serial" : "file");
  EXPECT_EQ(rec[3].outcome, "corrupt");
  EXPECT_EQ(rec[3].flash_address, 0x200u);
  EXPECT_NE(sim.ctl("flash status").find("valid 1\nerased 1\n"), std::string::npos) << sim.ctl("flash status");
}

INSTANTIATE_TEST_SUITE_P(Transports, SimUpgradeOver, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "Serial" : "File"; });

}  // namespace
}  // namespace kx7::test
