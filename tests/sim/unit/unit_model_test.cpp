// The unit's commands as the host sends them, carried out in-process:
// buffers, refusals, mirror copy, channel selection, buzzer and defaults.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

#include "in_process_unit.h"

namespace kx7::test {
namespace {

constexpr uint8_t SET_POINTERS = 1, RESET_POINTERS = 2, SELECT = 3, READ = 4, WRITE = 5, BUZZER = 8,
                  DEFAULTS = 10, REBUILD = 11, FLASH = 12;
constexpr uint64_t DRIVE_SECTORS = 976773168;
constexpr int A = 256;  // array / configuration bytes start at the data block

// Reply byte 20 is the status, and bytes 22 and 23 echo the command and sub-command. The write
// sends back the whole 512-byte configuration it read, with byte 16 changed to 42 and the first
// byte to 0x11. The control reads show both kept as sent, with get config printing bytes in hex.
TEST(SimUnitModel, ConfigurationReadsAndWritesBackWhole) {
  InProcessUnit u;
  RawBuffer r = u.send(READ, 0);
  ASSERT_EQ(r[20], 0);
  EXPECT_EQ(r[22], READ);
  EXPECT_EQ(r[23], 0);
  EXPECT_EQ(r[A + 0], 0x5A);
  EXPECT_EQ(r[A + 1], 0xA5);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(&r[A + 104]), 14), "KX7-R1 SATA   ");
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(&r[A + 118]), 16), "00A7C31E5B90D2F4");

  RawBuffer w = make_command(WRITE, 0);
  std::copy(r.begin() + A, r.begin() + A + 512, w.begin() + A);
  w[A + 16] = 42;
  w[A + 0] = 0x11;  // the unit keeps what it is sent, signature and all
  ASSERT_EQ(u.send(w)[20], 0);
  EXPECT_EQ(u.ctl("field copy_percent"), "42");
  EXPECT_EQ(u.ctl("get config 0 2"), "11 a5");
}

// le reads the given number of bytes little-endian. The capacity appears at 33 in the array block
// and again in channel 2's block at 176 + 96.
TEST(SimUnitModel, ArrayBufferHoldsTheFactoryMirror) {
  InProcessUnit u;
  const RawBuffer a = u.read_array();
  EXPECT_EQ(a[A + 2], 10) << "RAID-1";
  EXPECT_EQ(a[A + 12], 1) << "data identical";
  EXPECT_EQ(a[A + 13], 1) << "mirror mode";
  EXPECT_EQ(le(&a[A + 33], 8), DRIVE_SECTORS) << "capacity";
  // Model texts are stored as swapped pairs.
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(&a[A + 64 + 20]), 6), "DH-X05");
  EXPECT_EQ(le(&a[A + 176 + 96], 8), DRIVE_SECTORS);
}

// One refused command. byte and value patch a header byte before sealing, and byte 254 breaks the
// checksum after sealing. A send_size of -1 keeps the transport's default sizes.
struct Refusal {
  const char *name;
  const char *setup;  // control request first, or ""
  uint8_t cmd, sub;
  int byte, value;  // a header byte to change (-1: none)
  sim::Transport transport;
  int send_size;
  uint8_t status;
};

void PrintTo(const Refusal &r, std::ostream *os) { *os << r.name; }

class SimUnitRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(SimUnitRefusal, RefusedWithItsStatusAndNothingChanges) {
  const Refusal &p = GetParam();
  InProcessUnit u;
  if (*p.setup) u.ctl(p.setup);
  // A snapshot of the array, configuration and flash status, taken before and after, shows that a
  // refusal changes none of them.
  const std::string before = u.ctl("get array 0 256") + u.ctl("get config 0 256") + u.ctl("flash status");
  RawBuffer cmd = make_command(p.cmd, p.sub);
  if (p.byte >= 0) cmd[p.byte] = static_cast<uint8_t>(p.value);
  seal(cmd);
  if (p.byte == 254) cmd[254] ^= 1;  // a broken checksum
  // A receive size of 256 is given only along with a send size, as in the serial cases.
  const sim::Answer a = u.exchange(cmd, p.transport, p.send_size, p.send_size < 0 ? -1 : 256);
  EXPECT_EQ(a.bytes[20], p.status);
  EXPECT_EQ(a.bytes[22], p.cmd);
  EXPECT_EQ(a.bytes[23], p.sub);
  EXPECT_EQ(u.ctl("get array 0 256") + u.ctl("get config 0 256") + u.ctl("flash status"), before);
  EXPECT_EQ(u.state.received.entries().back().outcome, "refused-" + std::to_string(p.status));
}

constexpr auto FILE_T = sim::Transport::FILE;
constexpr auto SERIAL_T = sim::Transport::SERIAL;

// Status 2 is a bad checksum, 3 a missing signature on the serial line, and 4 an unknown command
// or sub-command. Status 5 is a bad argument or missing markers, 6 a request the present state
// forbids, and 7 a write frame whose 256 bytes stop where the configuration data would begin.
INSTANTIATE_TEST_SUITE_P(
    Cases, SimUnitRefusal,
    ::testing::Values(
        Refusal{"BadChecksum", "", READ, 0, 254, 0, FILE_T, -1, 2},
        Refusal{"NoSignatureOnTheLine", "", READ, 0, 0, 'X', SERIAL_T, 256, 3},
        Refusal{"UnknownCommand", "", 6, 0, -1, 0, FILE_T, -1, 4},
        Refusal{"UnknownReadSub", "", READ, 1, -1, 0, FILE_T, -1, 4},
        Refusal{"UnknownWriteSub", "", WRITE, 2, -1, 0, FILE_T, -1, 4},
        Refusal{"UnknownDefaultsGroup", "", DEFAULTS, 5, -1, 0, FILE_T, -1, 4},
        Refusal{"UnknownRebuildAction", "", REBUILD, 3, -1, 0, FILE_T, -1, 4},
        Refusal{"UnknownSetPointers", "", SET_POINTERS, 2, -1, 0, FILE_T, -1, 4},
        Refusal{"LogBlockPastTheEnd", "", READ, 3, 24, 8, FILE_T, -1, 5},
        Refusal{"EraseWithoutMarkers", "", RESET_POINTERS, 1, 24, 0x22, FILE_T, -1, 5},
        Refusal{"FlashProgramWithoutMarkers", "", FLASH, 2, -1, 0, FILE_T, -1, 5},
        Refusal{"WriteFrameWithoutItsData", "", WRITE, 0, -1, 0, SERIAL_T, 256, 7},
        Refusal{"SelectChannelDuringACopy", "copy start", SELECT, 1, -1, 0, FILE_T, -1, 6},
        Refusal{"CopyWithADriveMissing", "drive 2 absent", REBUILD, 2, -1, 0, FILE_T, -1, 6},
        Refusal{"CopyWithADriveFailed", "drive 1 failed", REBUILD, 2, -1, 0, FILE_T, -1, 6}),
    [](const auto &info) { return std::string(info.param.name); });

// A copy of 50% of 976773168 sectors gives a total of 488386584, and at 1000 sectors a second 2500
// ms copies 2500 sectors. The done count is at reply byte 44 and the total at 52, both outside the
// array block.
TEST(SimUnitModel, MirrorCopyRunsPausesResumesAndCompletes) {
  InProcessUnit u;
  u.ctl("field copy_percent 50");
  u.ctl("copy rate 1000");
  ASSERT_EQ(u.status_of(REBUILD, 2), 0);
  RawBuffer a = u.read_array();
  EXPECT_EQ(a[A + 16], 1) << "in progress";
  EXPECT_EQ(a[A + 12], 0) << "data no longer identical";
  EXPECT_EQ(le(&a[52], 8), DRIVE_SECTORS / 2) << "total = capacity x percent";
  EXPECT_EQ(le(&a[44], 8), 0u);

  u.advance_ms(2500);
  a = u.read_array();
  EXPECT_EQ(le(&a[44], 8), 2500u) << "1000 sectors a second";

  // Sub-command 254 pauses (state 9) and sub 2 resumes (state 1). The paused 5000 ms copy nothing,
  // so 500 ms after resuming gives 3000.
  ASSERT_EQ(u.status_of(REBUILD, 254), 0);
  u.advance_ms(5000);
  a = u.read_array();
  EXPECT_EQ(a[A + 16], 9) << "paused";
  EXPECT_EQ(le(&a[44], 8), 2500u) << "nothing copied while paused";
  ASSERT_EQ(u.status_of(REBUILD, 2), 0);
  u.advance_ms(500);
  a = u.read_array();
  EXPECT_EQ(a[A + 16], 1) << "resumed";
  EXPECT_EQ(le(&a[44], 8), 3000u) << "from where it paused";
  EXPECT_EQ(le(&a[52], 8), DRIVE_SECTORS / 2) << "the same copy";

  // With 999 of 1000 done, one millisecond at 1000 a second copies the last sector, and the copy
  // completes (state 2) with the data identical again.
  u.ctl("copy set 999 1000");
  u.ctl("copy rate 1000");
  u.advance_ms(1);
  a = u.read_array();
  EXPECT_EQ(a[A + 16], 2) << "completed";
  EXPECT_EQ(a[A + 12], 1) << "identical again";
  EXPECT_EQ(le(&a[44], 8), 1000u);
}

// Sub 255 stops the copy, leaving state 0 and data not identical. A target lost during a copy
// leaves state 2, channel 2's first byte at 0 and the alarm on. After reset, the command accepts a
// 1000-sector target, but the copy state then reads 11.
TEST(SimUnitModel, CopyStopFailureAndASmallTarget) {
  InProcessUnit u;
  u.ctl("copy rate 0");
  ASSERT_EQ(u.status_of(REBUILD, 2), 0);
  ASSERT_EQ(u.status_of(REBUILD, 255), 0);
  RawBuffer a = u.read_array();
  EXPECT_EQ(a[A + 16], 0);
  EXPECT_EQ(a[A + 12], 0);

  ASSERT_EQ(u.status_of(REBUILD, 2), 0);
  u.ctl("copy fail 2 2 absent");
  a = u.read_array();
  EXPECT_EQ(a[A + 16], 2);
  EXPECT_EQ(a[A + 10], 0xAA);
  EXPECT_EQ(a[A + 176], 0) << "channel 2 gone";
  EXPECT_EQ(u.ctl("buzzer"), "on 1\nlast 0") << "the alarm sounds";

  u.ctl("reset");
  u.ctl("drive 2 sectors 1000");
  ASSERT_EQ(u.status_of(REBUILD, 2), 0);
  EXPECT_EQ(u.read_array()[A + 16], 11) << "target smaller than source";
}

// Sub-command 1 selects the second channel as source, so the capacity follows its 2000000 sectors.
// Sub 2 is refused with status 4, and 0 brings back the first drive's capacity.
TEST(SimUnitModel, SelectedChannelIsTheSourceAndGivesTheCapacity) {
  InProcessUnit u;
  u.ctl("drive 2 sectors 2000000");
  ASSERT_EQ(u.status_of(SELECT, 1), 0);
  RawBuffer a = u.read_array();
  EXPECT_EQ(a[A + 5], 1);
  EXPECT_EQ(le(&a[A + 33], 8), 2000000u);
  EXPECT_EQ(u.status_of(SELECT, 2), 4) << "two channels only";
  ASSERT_EQ(u.status_of(SELECT, 0), 0);
  EXPECT_EQ(le(&u.read_array()[A + 33], 8), DRIVE_SECTORS);
}

// Sub 3 turns the buzzer on and is kept as last. A failed drive sounds the buzzer without changing
// last, but not once buzzer_mode is 0.
TEST(SimUnitModel, BuzzerCommandAndAlarm) {
  InProcessUnit u;
  EXPECT_EQ(u.ctl("buzzer"), "on 0\nlast 0");
  ASSERT_EQ(u.status_of(BUZZER, 3), 0);
  EXPECT_EQ(u.ctl("buzzer"), "on 1\nlast 3");
  ASSERT_EQ(u.status_of(BUZZER, 0), 0);
  EXPECT_EQ(u.ctl("buzzer"), "on 0\nlast 0");
  u.ctl("drive 1 failed");
  EXPECT_EQ(u.ctl("buzzer"), "on 1\nlast 0") << "a failed drive sounds the alarm";
  u.ctl("reset");
  u.ctl("field buzzer_mode 0");
  u.ctl("drive 1 failed");
  EXPECT_EQ(u.ctl("buzzer"), "on 0\nlast 0") << "not with the buzzer switched off";
}

// group is the defaults sub-command; the flags say whether it restores the startup, buzzer and
// RAID fields.
struct DefaultsCase {
  const char *name;
  uint8_t group;
  bool startup, buzzer, raid;
};

void PrintTo(const DefaultsCase &c, std::ostream *os) { *os << c.name; }

class SimUnitDefaults : public ::testing::TestWithParam<DefaultsCase> {};

// Each field is moved off its default first, so one that the group does not restore still shows
// the test's value. product_type comes back padded with spaces to 14 characters and is never
// restored.
TEST_P(SimUnitDefaults, RestoreOnlyTheirGroup) {
  const DefaultsCase &p = GetParam();
  InProcessUnit u;
  const std::string before_baud = u.ctl("field baud_rate");
  const std::string before_mode = u.ctl("field buzzer_mode");
  const std::string before_pct = u.ctl("field copy_percent");
  u.ctl("field baud_rate 0");
  u.ctl("field buzzer_mode 0");
  u.ctl("field copy_percent 7");
  u.ctl("field product_type CHANGED");
  ASSERT_EQ(u.status_of(DEFAULTS, p.group), 0);
  EXPECT_EQ(u.ctl("field baud_rate"), p.startup ? before_baud : "0");
  EXPECT_EQ(u.ctl("field buzzer_mode"), p.buzzer ? before_mode : "0");
  EXPECT_EQ(u.ctl("field copy_percent"), p.raid ? before_pct : "7");
  EXPECT_EQ(u.ctl("field product_type"), "CHANGED       ") << "identity is no setting";
}

INSTANTIATE_TEST_SUITE_P(Groups, SimUnitDefaults,
                         ::testing::Values(DefaultsCase{"All", 1, true, true, true},
                                           DefaultsCase{"Startup", 2, true, false, false},
                                           DefaultsCase{"Buzzer", 3, false, true, false},
                                           DefaultsCase{"RaidUnit", 4, false, false, true}),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kx7::test
