// The simulated unit's behaviour behind the commands: mirror copy, flash,
// device logs and factory defaults, seen through the command file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <ostream>
#include <sstream>

#include "raw_exchange.h"
#include "sim_process.h"

namespace kx7::test {
namespace {

constexpr uint8_t SET_POINTERS = 1, RESET_POINTERS = 2, READ = 4, DEFAULTS = 10, REBUILD = 11,
                  FLASH = 12;
// Drive capacity in sectors. At 50 percent the copy total is 976773168 / 2 = 488386584.
constexpr uint64_t DRIVE_SECTORS = 976773168;

class SimUnit : public ::testing::Test {
 protected:
  // Unlike SimTransport, this suite builds its simulator with explicit options, and every exchange
  // goes through the command file.
  static void SetUpTestSuite() { sim_ = std::make_unique<SimProcess>(SimOptions{true, false, "ttyS0"}); }
  static void TearDownTestSuite() { sim_.reset(); }
  void SetUp() override {
    sim().ctl("reset");
    sim().ctl("fault clear");
    sim().ctl("log clear");
  }
  static SimProcess &sim() { return *sim_; }

  // Stores a 16-bit sequence number little-endian and reseals. seq_ is shared by every test in the
  // suite and is incremented before use, so the first command carries 0x1235.
  static RawBuffer send(RawBuffer cmd) {
    cmd[18] = static_cast<uint8_t>(++seq_ & 0xFF);
    cmd[19] = static_cast<uint8_t>(seq_ >> 8);
    seal(cmd);
    return file_exchange(sim().volume(), cmd);
  }
  static RawBuffer send(uint8_t cmd, uint8_t sub) { return send(make_command(cmd, sub)); }
  // Returns only the status byte (20) of the reply.
  static uint8_t status_of(uint8_t cmd, uint8_t sub) { return send(cmd, sub)[20]; }

  static std::unique_ptr<SimProcess> sim_;
  static uint16_t seq_;
};
std::unique_ptr<SimProcess> SimUnit::sim_;
uint16_t SimUnit::seq_ = 0x1234;

TEST_F(SimUnit, MirrorCopyRunsPausesResumesAndCompletes) {
  sim().ctl("field copy_percent 50");
  // Rate 0 keeps the copy from moving, so the values read next are stable.
  sim().ctl("copy rate 0");
  ASSERT_EQ(status_of(REBUILD, 2), 0);
  RawBuffer a = send(READ, 2);
  EXPECT_EQ(a[256 + 16], 1) << "in progress";
  EXPECT_EQ(a[256 + 12], 0) << "data no longer identical";
  // Bytes 44 and 52 of the reply hold 8-byte little-endian counts: copied so far and total.
  EXPECT_EQ(le(&a[52], 8), DRIVE_SECTORS / 2) << "total = capacity x percent";

  sim().ctl("copy set 1000 4000");
  a = send(READ, 2);
  EXPECT_EQ(le(&a[44], 8), 1000u);
  EXPECT_EQ(le(&a[52], 8), 4000u);

  // Sub-code 254 pauses the copy and sub-code 2 resumes it. Progress stays at 1000 across the
  // pause.
  ASSERT_EQ(status_of(REBUILD, 254), 0);
  EXPECT_EQ(send(READ, 2)[256 + 16], 9) << "paused";
  ASSERT_EQ(status_of(REBUILD, 2), 0);
  a = send(READ, 2);
  EXPECT_EQ(a[256 + 16], 1) << "resumed";
  EXPECT_EQ(le(&a[44], 8), 1000u) << "from where it paused";

  sim().ctl("copy rate 1000000000");  // far more than is left: done at the next look
  a = send(READ, 2);
  EXPECT_EQ(a[256 + 16], 2);
  EXPECT_EQ(a[256 + 12], 1);
  EXPECT_EQ(le(&a[44], 8), 4000u);
}

TEST_F(SimUnit, CopyStopAndDriveFailureAsTheHostSeesThem) {
  sim().ctl("copy rate 0");
  ASSERT_EQ(status_of(REBUILD, 2), 0);
  // Sub-code 255 stops the copy: state 0, and the data is still not identical.
  ASSERT_EQ(status_of(REBUILD, 255), 0);
  RawBuffer a = send(READ, 2);
  EXPECT_EQ(a[256 + 16], 0);
  EXPECT_EQ(a[256 + 12], 0);

  ASSERT_EQ(status_of(REBUILD, 2), 0);
  sim().ctl("copy fail 2 2 absent");
  a = send(READ, 2);
  EXPECT_EQ(a[256 + 16], 2);
  EXPECT_EQ(a[256 + 10], 0xAA);
  EXPECT_EQ(a[256 + 176], 0) << "channel 2 gone";
  // With channel 2 gone, a new copy is refused with status 6.
  EXPECT_EQ(status_of(REBUILD, 2), 6) << "no copy without both drives";

  sim().ctl("reset");
  // After a reset, drive 2 shrinks to 1000 sectors; starting a copy then ends in state 11.
  sim().ctl("drive 2 sectors 1000");
  ASSERT_EQ(status_of(REBUILD, 2), 0);
  EXPECT_EQ(send(READ, 2)[256 + 16], 11) << "target smaller than source";
}

TEST_F(SimUnit, FlashIsErasedProgrammedVerifiedAndValidated) {
  RawBuffer prog = make_command(FLASH, 2);
  uint32_t sum = 0;
  for (int i = 0; i < 512; ++i) prog[256 + i] = static_cast<uint8_t>(i * 7);
  // The check word is the sum of the block's little-endian 16-bit words. Only its low 16 bits go
  // into bytes 26 and 27.
  for (int i = 0; i < 512; i += 2) sum += prog[256 + i] + 256u * prog[256 + i + 1];
  prog[24] = 0x22;
  prog[25] = 0x11;
  prog[26] = static_cast<uint8_t>(sum & 0xFF);
  prog[27] = static_cast<uint8_t>((sum >> 8) & 0xFF);
  prog[60] = 0x00;
  prog[61] = 0x02;  // address 0x200

  EXPECT_EQ(send(prog)[20], 6) << "valid firmware is not programmed over";

  RawBuffer erase = make_command(RESET_POINTERS, 1);
  erase[24] = 0x11;
  erase[25] = 0x22;
  // 0x5C is the value later expected as image_byte95 in the flash status.
  erase[26] = 0x5C;
  ASSERT_EQ(send(erase)[20], 0);

  RawBuffer bad = prog;
  // Flipping one bit of the check word makes the same block fail with status 5. The unchanged
  // block is then accepted.
  bad[26] ^= 1;
  EXPECT_EQ(send(bad)[20], 5) << "check word mismatch";
  ASSERT_EQ(send(prog)[20], 0);

  RawBuffer readback = make_command(FLASH, 0);
  readback[60] = 0x00;
  readback[61] = 0x02;
  const RawBuffer r = send(readback);
  ASSERT_EQ(r[20], 0);
  EXPECT_TRUE(std::equal(r.begin() + 256, r.begin() + 768, prog.begin() + 256));

  RawBuffer high = prog;
  high[60] = 0;
  high[61] = 0;
  high[62] = 0;
  // The address is little-endian from byte 60. Setting only byte 63 to 0x01 gives 0x01000000,
  // which is refused until SET_POINTERS with sub-code 8 is sent.
  high[63] = 0x01;  // 0x1000000
  EXPECT_EQ(send(high)[20], 5) << "high window not selected";
  ASSERT_EQ(status_of(SET_POINTERS, 8), 0);
  EXPECT_EQ(send(high)[20], 0);

  ASSERT_EQ(status_of(SET_POINTERS, 1), 0);
  std::istringstream st(sim().ctl("flash status"));
  std::string key, value, all;
  while (st >> key >> value) all += key + "=" + value + " ";
  EXPECT_NE(all.find("valid=1 "), std::string::npos) << all;
  EXPECT_NE(all.find("blocks_programmed=2 "), std::string::npos) << all;
  EXPECT_NE(all.find("image_byte95=0x5c "), std::string::npos) << all;
}

TEST_F(SimUnit, LogBlocksAreReadByNumber) {
  // The log set up here has 9 write entries and 3 filled blocks, so blocks 0 to 2 hold data and
  // blocks 3 to 7 are all zero.
  sim().ctl("log-blocks write 3 9");
  const RawBuffer a = send(READ, 2);
  // The entry count is read as a 16-bit little-endian value at data offset 21.
  EXPECT_EQ(le(&a[256 + 21], 2), 9u) << "write log entry count";

  for (uint8_t block = 0; block < 8; ++block) {
    RawBuffer cmd = make_command(READ, 5);
    cmd[24] = block;
    cmd[26] = block == 2 ? 1 : 0;
    const RawBuffer r = send(cmd);
    ASSERT_EQ(r[20], 0);
    EXPECT_EQ(r[24], block) << "block number carried back";
    const bool filled = std::any_of(r.begin() + 256, r.begin() + 768, [](uint8_t b) { return b != 0; });
    EXPECT_EQ(filled, block < 3) << "block " << int(block);
    if (block == 0) {
      EXPECT_EQ(r[256], 1) << "valid log";
      EXPECT_EQ(r[257], 3) << "block count";
    }
  }
}

struct DefaultsCase {
  const char *name;
  uint8_t group;
  bool startup, buzzer, raid;
};

void PrintTo(const DefaultsCase &c, std::ostream *os) { *os << c.name; }

class SimDefaults : public SimUnit, public ::testing::WithParamInterface<DefaultsCase> {};

// Three settings are set to values other than their current ones before a restore of group
// p.group. Each setting must return to its earlier value only if its group was restored.
// product_type stays changed in every case, padded to 14 characters.
TEST_P(SimDefaults, RestoreOnlyTheirGroup) {
  const DefaultsCase &p = GetParam();
  const std::string before_baud = sim().ctl("field baud_rate");
  const std::string before_mode = sim().ctl("field buzzer_mode");
  const std::string before_pct = sim().ctl("field copy_percent");
  sim().ctl("field baud_rate 0");
  sim().ctl("field buzzer_mode 0");
  sim().ctl("field copy_percent 7");
  sim().ctl("field product_type CHANGED");
  ASSERT_EQ(status_of(DEFAULTS, p.group), 0);
  EXPECT_EQ(sim().ctl("field baud_rate"), p.startup ? before_baud : "0");
  EXPECT_EQ(sim().ctl("field buzzer_mode"), p.buzzer ? before_mode : "0");
  EXPECT_EQ(sim().ctl("field copy_percent"), p.raid ? before_pct : "7");
  EXPECT_EQ(sim().ctl("field product_type"), "CHANGED       ") << "identity is no setting";
}

// Group 1 restores all three settings; groups 2 to 4 each restore exactly one.
INSTANTIATE_TEST_SUITE_P(Groups, SimDefaults,
                         ::testing::Values(DefaultsCase{"All", 1, true, true, true},
                                           DefaultsCase{"Startup", 2, true, false, false},
                                           DefaultsCase{"Buzzer", 3, false, true, false},
                                           DefaultsCase{"RaidUnit", 4, false, false, true}),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kx7::test
