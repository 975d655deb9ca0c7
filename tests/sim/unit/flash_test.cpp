// A whole firmware upgrade against the flash model, over both transports,
// and the faults that make each step fail.
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "in_process_unit.h"

namespace kx7::test {
namespace {

// Command codes of the upgrade. FLASH takes sub 2 to program a block and sub 0 to read one back.
constexpr uint8_t SET_POINTERS = 1, RESET_POINTERS = 2, FLASH = 12;
// Base of the high window. The full upgrade sends set_pointers(8) before using it; without that,
// programs and reads there are refused with 5.
constexpr uint32_t HIGH = 0x1000000;
// Offset of the 512-byte data block within a buffer.
constexpr int DATA = 256;

// The host's side of the upgrade, built by hand: frames sized as the host
// sizes them on the serial line.
class Upgrader {
 public:
  // Keeps the unit by reference, so the unit must outlive the upgrader.
  Upgrader(InProcessUnit &u, sim::Transport t) : u_(u), t_(t) {}

  // Stamps a 16-bit sequence number little-endian in bytes 18 and 19 (the first is 0x2001), seals,
  // and exchanges. File exchanges pass -1 for both sizes. Returns the whole answer.
  RawBuffer send(RawBuffer cmd, int send_size, int recv_size) {
    cmd[18] = static_cast<uint8_t>(++seq_ & 0xFF);
    cmd[19] = static_cast<uint8_t>(seq_ >> 8);
    seal(cmd);
    const bool serial = t_ == sim::Transport::SERIAL;
    return u_.exchange(cmd, t_, serial ? send_size : -1, serial ? recv_size : -1).bytes;
  }
  // Returns only the status byte.
  uint8_t set_pointers(uint8_t which) { return send(make_command(SET_POINTERS, which), 256, 256)[20]; }
  // Reset-pointers sub 1 with 0x11, 0x22 in bytes 24 and 25. Byte 26 is reported afterwards as
  // image_byte95 (0x5C shows as 0x5c).
  uint8_t erase(uint8_t byte95) {
    RawBuffer c = make_command(RESET_POINTERS, 1);
    c[24] = 0x11;
    c[25] = 0x22;
    c[26] = byte95;
    return send(c, 256, 256)[20];
  }
  // Check word: the block summed as 256 little-endian 16-bit words, low 16 bits in bytes 26 and
  // 27. Bytes 24 and 25 carry 0x22, 0x11, reversed from erase. The 768-byte send holds the
  // 256-byte header plus the block.
  uint8_t program(uint32_t address, const uint8_t *block) {
    RawBuffer c = make_command(FLASH, 2);
    uint32_t sum = 0;
    for (int i = 0; i < 512; i += 2) sum += block[i] + 256u * block[i + 1];
    c[24] = 0x22;
    c[25] = 0x11;
    c[26] = static_cast<uint8_t>(sum & 0xFF);
    c[27] = static_cast<uint8_t>((sum >> 8) & 0xFF);
    put_address(c, address);
    std::copy(block, block + 512, c.begin() + DATA);
    return send(c, 768, 256)[20];
  }
  // Asks for 768 bytes back so the block arrives at DATA.
  RawBuffer read(uint32_t address) {
    RawBuffer c = make_command(FLASH, 0);
    put_address(c, address);
    return send(c, 256, 768);
  }

 private:
  // Writes the address little-endian into bytes 60 to 63.
  static void put_address(RawBuffer &c, uint32_t a) {
    for (int i = 0; i < 4; ++i) c[60 + i] = static_cast<uint8_t>(a >> (8 * i));
  }
  InProcessUnit &u_;
  sim::Transport t_;
  // Starts at 0x2000 and is incremented before each use.
  uint16_t seq_ = 0x2000;
};

// Each byte depends on its position and block index, so blocks differ. For example, i = 512 gives
// (3584 + 1) & 0xFF = 1.
std::vector<uint8_t> image(size_t blocks) {
  std::vector<uint8_t> img(blocks * 512);
  for (size_t i = 0; i < img.size(); ++i) img[i] = static_cast<uint8_t>((i * 7 + i / 512) & 0xFF);
  return img;
}

// Formats bytes as the control protocol prints them: lowercase two-digit hex, spaces within a
// line, 16 bytes per line.
std::string hex(const uint8_t *p, size_t n) {
  std::ostringstream out;
  for (size_t i = 0; i < n; ++i) out << (i % 16 ? " " : i ? "\n" : "") << std::hex << (p[i] >> 4) << (p[i] & 15);
  return out.str();
}

// Each upgrade test runs once over the file and once over the serial line.
class SimFlashUpgrade : public ::testing::TestWithParam<sim::Transport> {};

// Full path: select the high window, erase, program three blocks, read them back, then validate
// with set_pointers(1).
TEST_P(SimFlashUpgrade, WholeUpgradeInTheHighWindow) {
  InProcessUnit u;
  Upgrader h(u, GetParam());
  const auto img = image(3);
  EXPECT_EQ(value_of(u.ctl("flash status"), "valid"), "1");
  EXPECT_EQ(value_of(u.ctl("flash status"), "erased"), "0");

  ASSERT_EQ(h.set_pointers(8), 0);
  ASSERT_EQ(h.erase(0x5C), 0);
  std::string st = u.ctl("flash status");
  EXPECT_EQ(value_of(st, "valid"), "0");
  EXPECT_EQ(value_of(st, "erased"), "1");
  EXPECT_EQ(value_of(st, "image_byte95"), "0x5c");
  // After erase, the high window reads as all 0xFF.
  EXPECT_EQ(u.ctl("flash get 0x1000000 4"), "ff ff ff ff");

  for (uint32_t b = 0; b < 3; ++b) ASSERT_EQ(h.program(HIGH + b * 512, &img[b * 512]), 0) << b;
  for (uint32_t b = 0; b < 3; ++b) {
    const RawBuffer r = h.read(HIGH + b * 512);
    ASSERT_EQ(r[20], 0);
    EXPECT_TRUE(std::equal(r.begin() + DATA, r.begin() + DATA + 512, img.begin() + b * 512)) << b;
  }
  ASSERT_EQ(h.set_pointers(1), 0);

  st = u.ctl("flash status");
  EXPECT_EQ(value_of(st, "valid"), "1");
  EXPECT_EQ(value_of(st, "blocks_programmed"), "3");
  EXPECT_EQ(value_of(st, "blocks_read"), "3");
  // The last block programmed starts at 0x1000000 + 2 × 512 = 0x1000400.
  EXPECT_EQ(value_of(st, "last_program_address"), "0x1000400");
  EXPECT_EQ(u.ctl("flash get 0x1000200 512"), hex(&img[512], 512));

  // Rebuilds each received buffer as "cmd/sub", plus the address for FLASH, and its outcome. This
  // checks the order and that nothing extra was sent.
  std::istringstream list(u.ctl("log list"));
  std::vector<std::string> steps;
  for (std::string line; std::getline(list, line);) {
    std::istringstream f(line);
    std::string index, transport, cmd, sub, seq, outcome, send, recv, b24, b26, addr;
    f >> index >> transport >> cmd >> sub >> seq >> outcome >> send >> recv >> b24 >> b26 >> addr;
    steps.push_back(cmd + "/" + sub + (cmd == "12" ? "@" + addr : "") + " " + outcome);
  }
  EXPECT_EQ(steps, (std::vector<std::string>{"1/8 done", "2/1 done", "12/2@0x1000000 done", "12/2@0x1000200 done",
                                             "12/2@0x1000400 done", "12/0@0x1000000 done", "12/0@0x1000200 done",
                                             "12/0@0x1000400 done", "1/1 done"}));
}

TEST_P(SimFlashUpgrade, ProgrammedBlockFailsAtTheRefusedAddress) {
  InProcessUnit u;
  Upgrader h(u, GetParam());
  const auto img = image(3);
  // The block holding 0x3ff (0x200 to 0x3ff) is refused with 6 on every try until cleared. It
  // stays erased and is not counted.
  u.ctl("fault flash-refuse 0x3ff");
  ASSERT_EQ(h.erase(0), 0);
  EXPECT_EQ(h.program(0, &img[0]), 0);
  EXPECT_EQ(h.program(0x200, &img[512]), 6) << "the block holding 0x3ff";
  EXPECT_EQ(h.program(0x400, &img[1024]), 0);
  EXPECT_EQ(h.program(0x200, &img[512]), 6) << "until cleared";
  EXPECT_EQ(value_of(u.ctl("flash status"), "blocks_programmed"), "2");
  EXPECT_EQ(u.ctl("flash get 0x200 2"), "ff ff") << "not programmed";

  // A second number sets the refusal status, and fault status shows both.
  u.ctl("fault flash-refuse 0x200 9");
  EXPECT_EQ(h.program(0x200, &img[512]), 9);
  EXPECT_EQ(value_of(u.ctl("fault status"), "flash_refuse"), "0x200 status 9");
  u.ctl("fault clear");
  EXPECT_EQ(h.program(0x200, &img[512]), 0);
}

TEST_P(SimFlashUpgrade, ReadBackMismatchesInOneByte) {
  InProcessUnit u;
  Upgrader h(u, GetParam());
  const auto img = image(2);
  ASSERT_EQ(h.erase(0), 0);
  ASSERT_EQ(h.program(0, &img[0]), 0);
  ASSERT_EQ(h.program(0x200, &img[512]), 0);
  // Inverts one byte in the read-back answer of the block holding 0x234, offset 0x34 in block
  // 0x200. The outcome is logged as corrupt, while the flash keeps the right byte.
  u.ctl("fault flash-mismatch 0x234");
  RawBuffer r = h.read(0);
  EXPECT_TRUE(std::equal(r.begin() + DATA, r.begin() + DATA + 512, img.begin())) << "another block";
  r = h.read(0x200);
  ASSERT_EQ(r[20], 0);
  for (int i = 0; i < 512; ++i) {
    const uint8_t want = i == 0x34 ? static_cast<uint8_t>(~img[512 + i]) : img[512 + i];
    ASSERT_EQ(r[DATA + i], want) << "byte " << i;
  }
  EXPECT_EQ(u.state.received.entries().back().outcome, "corrupt");
  EXPECT_EQ(u.ctl("flash get 0x234 1"), hex(&img[0x234], 1)) << "the flash itself holds the right byte";
}

TEST_P(SimFlashUpgrade, UnansweredValidateLeavesTheFirmwareInvalid) {
  InProcessUnit u;
  Upgrader h(u, GetParam());
  ASSERT_EQ(h.erase(0), 0);
  // Count 0 with filter command 1, sub 1 leaves every validate unanswered, so the firmware stays
  // invalid. Other set_pointers codes are still answered.
  u.ctl("fault noanswer 0 only 1 1");
  EXPECT_EQ(h.set_pointers(8), 0) << "other set-pointer codes are answered";
  for (int retry = 0; retry < 20; ++retry) EXPECT_EQ(h.set_pointers(1), 0xFF);
  EXPECT_EQ(value_of(u.ctl("flash status"), "valid"), "0");
  u.ctl("fault clear");
  EXPECT_EQ(h.set_pointers(1), 0);
  EXPECT_EQ(value_of(u.ctl("flash status"), "valid"), "1");
}

INSTANTIATE_TEST_SUITE_P(Transports, SimFlashUpgrade,
                         ::testing::Values(sim::Transport::FILE, sim::Transport::SERIAL),
                         [](const auto &info) { return info.param == sim::Transport::FILE ? "File" : "Serial"; });

// Programming is refused with 6 over valid, unerased firmware. It is refused with 5 in the
// unselected high window, past both windows, or with a wrong check word.
TEST(SimFlash, ProgrammingNeedsEraseMarkersCheckWordAndTheWindow) {
  InProcessUnit u;
  Upgrader h(u, sim::Transport::FILE);
  std::vector<uint8_t> ff(512, 0xFF);
  EXPECT_EQ(h.program(0, ff.data()), 6) << "valid firmware is not programmed over";
  ASSERT_EQ(h.erase(0), 0);
  EXPECT_EQ(h.program(HIGH, ff.data()), 5) << "high window not selected";
  EXPECT_EQ(h.read(HIGH)[20], 5);
  EXPECT_EQ(h.program(2 * HIGH, ff.data()), 5) << "past both windows";

  RawBuffer c = make_command(FLASH, 2);
  // Built by hand with the same check word Upgrader::program would compute, then corrupted in its
  // high byte.
  std::fill(c.begin() + DATA, c.begin() + DATA + 512, 0xFF);
  c[24] = 0x22;
  c[25] = 0x11;
  c[26] = 0x00;  // 256 x 0xFFFF = 0xFFFF00
  c[27] = 0xFF;
  EXPECT_EQ(u.send(c)[20], 0);
  c[27] = 0xFE;
  EXPECT_EQ(u.send(c)[20], 5) << "wrong check word";
}

// Programming only clears bits: 0xF0 and then 0x3C leave 0x30.
TEST(SimFlash, ProgrammingOnlyClearsBits) {
  InProcessUnit u;
  Upgrader h(u, sim::Transport::FILE);
  ASSERT_EQ(h.erase(0), 0);
  std::vector<uint8_t> a(512, 0xF0), b(512, 0x3C);
  ASSERT_EQ(h.program(0, a.data()), 0);
  ASSERT_EQ(h.program(0, b.data()), 0);
  EXPECT_EQ(h.read(0)[DATA], 0x30);
}

// Before any erase, block 0 reads back non-blank.
TEST(SimFlash, UnerasedFlashHoldsTheShippedFirmware) {
  InProcessUnit u;
  Upgrader h(u, sim::Transport::FILE);
  const RawBuffer r = h.read(0);
  EXPECT_FALSE(std::all_of(r.begin() + DATA, r.begin() + DATA + 512, [](uint8_t x) { return x == 0xFF; }));
  EXPECT_EQ(value_of(u.ctl("flash status"), "erased"), "0");
}

TEST(SimFlash, FaultRequestsAreChecked) {
  InProcessUnit u;
  // Statuses 0 and 255 are refused, as are extra arguments and a mismatch address wider than 32
  // bits. Both flash faults stay unset.
  for (const char *bad : {"fault flash-refuse", "fault flash-refuse zz", "fault flash-refuse 0x200 0",
                          "fault flash-refuse 0x200 255", "fault flash-refuse 1 2 3", "fault flash-mismatch",
                          "fault flash-mismatch 0x100000000", "fault flash-mismatch 1 2"})
    EXPECT_TRUE(u.ctl_refused(bad)) << bad;
  EXPECT_EQ(value_of(u.ctl("fault status"), "flash_refuse"), "none");
  EXPECT_EQ(value_of(u.ctl("fault status"), "flash_mismatch"), "none");
}

}  // namespace
}  // namespace kx7::test
