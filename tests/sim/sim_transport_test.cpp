// kx7sim as a peer on both transports, driven by hand-built buffers.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <ostream>

#include "raw_exchange.h"
#include "sim_process.h"

namespace kx7::test {
namespace {

// Command codes for byte 8 and sub-codes for byte 9 of the header, as make_command places them.
constexpr uint8_t READ = 4, WRITE = 5;
constexpr uint8_t CONFIG = 0, ARRAY = 2;

// One simulator process serves the whole suite. SetUp resets it, clears faults and the received
// log, and deletes any leftover command file, so each test starts with no records and no pending
// command.
class SimTransport : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { sim_ = std::make_unique<SimProcess>(); }
  static void TearDownTestSuite() { sim_.reset(); }
  void SetUp() override {
    sim().ctl("reset");
    sim().ctl("fault clear");
    sim().ctl("log clear");
    unlink((sim().volume() + "/kx7cmd").c_str());
  }
  static SimProcess &sim() { return *sim_; }

  static std::unique_ptr<SimProcess> sim_;
};
std::unique_ptr<SimProcess> SimTransport::sim_;

TEST_F(SimTransport, CommandFileReadOfConfigurationIsAnswered) {
  const RawBuffer cmd = make_command(READ, CONFIG);
  const RawBuffer r = file_exchange(sim().volume(), cmd);
  EXPECT_EQ(r[20], 0);
  EXPECT_EQ(r[22], READ);
  EXPECT_EQ(r[23], CONFIG);
  EXPECT_EQ(r[256], 0x5A);
  EXPECT_EQ(r[257], 0xA5);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(&r[256 + 104]), 14), "KX7-R1 SATA   ");
  // The reply keeps the first 20 header bytes, including the signature and the sequence number.
  // Status is at byte 20, and the command and sub-code are echoed at bytes 22 and 23.
  EXPECT_EQ(std::memcmp(r.data(), cmd.data(), 20), 0) << "header bytes before the status are kept";

  struct stat st{};
  EXPECT_NE(stat((sim().volume() + "/kx7cmd").c_str(), &st), 0) << "removed after the exchange";
  const auto got = sim().received();
  ASSERT_EQ(got.size(), 1u) << "the direct rewrite of the same bytes is not a second command";
  EXPECT_EQ(got[0].transport, "file");
  EXPECT_EQ(got[0].cmd, READ);
  EXPECT_EQ(got[0].seq, 0x1234);
  EXPECT_EQ(got[0].outcome, "done");
  // received_bytes(1) returns the raw bytes of the first command recorded, which must equal all
  // 1024 bytes that were sent.
  const auto bytes = sim().received_bytes(1);
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), cmd.begin(), cmd.end()));
}

TEST_F(SimTransport, UnansweredCommandStaysAndARetryIsHeard) {
  sim().ctl("fault noanswer 1");
  const RawBuffer cmd = make_command(READ, ARRAY);
  const RawBuffer first = file_exchange(sim().volume(), cmd);
  // When there is no answer, the read returns the file exactly as written, with status 0xFF, so
  // file_exchange leaves the file in place.
  EXPECT_EQ(first, cmd) << "no answer: the file holds the command as written";
  struct stat st{};
  EXPECT_EQ(stat((sim().volume() + "/kx7cmd").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);

  // The unchanged reply is sent again as the retry. Since first equals cmd, the simulator sees the
  // same bytes a second time.
  const RawBuffer second = file_exchange(sim().volume(), first);
  EXPECT_EQ(second[20], 0) << "the same bytes sent again after the read are a new delivery";
  EXPECT_EQ(second[256 + 2], 10) << "array type RAID-1";
  const auto got = sim().received();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].outcome, "noanswer");
  EXPECT_EQ(got[1].outcome, "done");
}

struct Refusal {
  const char *name;
  // An empty string means no control request is sent.
  const char *fault;  // control request before the exchange, or ""
  uint8_t cmd, sub;
  int byte, value;  // a header byte to change (-1: none)
  bool break_checksum;
  uint8_t status;
};

void PrintTo(const Refusal &r, std::ostream *os) { *os << r.name; }

class SimRefusal : public SimTransport, public ::testing::WithParamInterface<Refusal> {};

TEST_P(SimRefusal, RefusedWithItsStatusAndEcho) {
  const Refusal &p = GetParam();
  if (*p.fault) sim().ctl(p.fault);
  RawBuffer cmd = make_command(p.cmd, p.sub);
  if (p.byte >= 0) cmd[p.byte] = static_cast<uint8_t>(p.value);
  seal(cmd);
  // The bit is flipped after sealing, so the stored checksum no longer matches; the BadChecksum
  // case expects status 2.
  if (p.break_checksum) cmd[254] ^= 0x01;
  const RawBuffer r = file_exchange(sim().volume(), cmd);
  EXPECT_EQ(r[20], p.status);
  EXPECT_EQ(r[22], p.cmd);
  EXPECT_EQ(r[23], p.sub);
  const auto got = sim().received();
  ASSERT_EQ(got.size(), 1u);
  // Each refusal is recorded with "refused-" and its status, for example "refused-4" for an
  // unknown command.
  EXPECT_EQ(got[0].outcome, "refused-" + std::to_string(p.status));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SimRefusal,
    ::testing::Values(Refusal{"BadChecksum", "", READ, CONFIG, -1, 0, true, 2},
                      Refusal{"UnknownCommand", "", 6, 0, -1, 0, false, 4},
                      Refusal{"UnknownReadSub", "", READ, 1, -1, 0, false, 4},
                      Refusal{"LogBlockPastTheEnd", "", READ, 3, 24, 8, false, 5},
                      Refusal{"FlashProgramWithoutMarkers", "", 12, 2, -1, 0, false, 5},
                      Refusal{"InjectedRefusal", "fault refuse 9", READ, CONFIG, -1, 0, false, 9}),
    [](const auto &info) { return std::string(info.param.name); });

// Once the unit is unplugged, a write to the volume fails with EIO and the serial line gives no
// answer within 500 ms. Every record made meanwhile must say "unplugged", whatever their count.
// After "fault plug", a normal exchange works again.
TEST_F(SimTransport, UnpluggedUnitFailsFileWritesAndIsSilentOnTheLine) {
  sim().ctl("fault unplug");
  const RawBuffer cmd = make_command(READ, CONFIG);
  const int fd = open((sim().volume() + "/kx7cmd").c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  // errno is reset so the EIO check can only come from this write.
  errno = 0;
  EXPECT_EQ(write(fd, cmd.data(), cmd.size()), -1);
  EXPECT_EQ(errno, EIO);
  close(fd);
  EXPECT_TRUE(serial_exchange(sim().serial_device(), cmd, 256, 768, 768, 500).empty());
  for (const auto &r : sim().received()) EXPECT_EQ(r.outcome, "unplugged");

  sim().ctl("fault plug");
  EXPECT_EQ(file_exchange(sim().volume(), cmd)[20], 0);
}

TEST_F(SimTransport, SerialFrameAfterJunkIsAnsweredWithTheReceiveSize) {
  const RawBuffer cmd = make_command(READ, CONFIG, 0x1235);
  // The junk holds an incomplete header and a stray 0x0D. The frame after it must still be found.
  const std::vector<uint8_t> junk = {'x', 'r', 'e', 'm', 'o', 't', 'x', 0x0D};
  // expect is 2000, so the read ends only on the 500 ms quiet period. Getting exactly 768 bytes
  // then shows nothing was sent past the receive size.
  const auto got = serial_exchange(sim().serial_device(), cmd, 256, 768, 2000, 500, junk);
  ASSERT_EQ(got.size(), 768u) << "exactly the receive size, nothing more";
  EXPECT_EQ(got[20], 0);
  EXPECT_EQ(got[22], READ);
  EXPECT_EQ(got[256], 0x5A);

  RawBuffer write = make_command(WRITE, CONFIG, 0x1236);
  // The configuration block returned by the read becomes the data of the write. Only byte 16 is
  // changed before resealing, and the 5a a5 header of the block survives, as checked next.
  std::copy(got.begin() + 256, got.begin() + 768, write.begin() + 256);
  write[256 + 16] = 42;  // copy percent
  seal(write);
  const auto ack = serial_exchange(sim().serial_device(), write, 768, 256, 256);
  ASSERT_EQ(ack.size(), 256u);
  EXPECT_EQ(ack[20], 0);
  EXPECT_EQ(sim().ctl("field copy_percent"), "42");
  EXPECT_EQ(sim().ctl("get config 0 2"), "5a a5");

  const auto rec = sim().received();
  ASSERT_EQ(rec.size(), 2u);
  EXPECT_EQ(rec[0].transport, "serial");
  EXPECT_EQ(rec[0].send_size, 256);
  EXPECT_EQ(rec[0].recv_size, 768);
  EXPECT_EQ(rec[1].send_size, 768);
  EXPECT_EQ(rec[1].seq, 0x1236);
}

// The faults are set one after another on the same command, one per exchange. The order of the
// outcomes at the end follows the order in which they were set.
TEST_F(SimTransport, SerialFaultsShapeTheAnswer) {
  const RawBuffer cmd = make_command(READ, ARRAY);

  sim().ctl("fault noanswer 1");
  const auto unanswered = serial_exchange(sim().serial_device(), cmd, 256, 768, 768);
  ASSERT_EQ(unanswered.size(), 768u);
  // With the noanswer fault, the line returns the command itself, status 0xFF included.
  EXPECT_EQ(unanswered[20], 0xFF);
  EXPECT_TRUE(std::equal(unanswered.begin(), unanswered.end(), cmd.begin()));

  sim().ctl("fault short 767");
  EXPECT_EQ(serial_exchange(sim().serial_device(), cmd, 256, 768, 768, 500).size(), 767u);

  sim().ctl("fault long 1100");
  // expect is raised to 4096 so all 1100 bytes of the long answer are collected, not just the
  // first 768.
  EXPECT_EQ(serial_exchange(sim().serial_device(), cmd, 256, 768, 4096, 500).size(), 1100u);

  sim().ctl("fault echo");
  const auto echo = serial_exchange(sim().serial_device(), cmd, 256, 768, 768);
  ASSERT_EQ(echo.size(), 768u);
  EXPECT_EQ(echo[20], 0);
  // The echo fault answers with status 0 but a wrong command byte; this is recorded as "badecho".
  EXPECT_NE(echo[22], READ);

  RawBuffer write = make_command(WRITE, CONFIG);
  // A write sent with only 256 bytes carries no data block and is refused with status 7.
  const auto refused = serial_exchange(sim().serial_device(), write, 256, 256, 256);
  ASSERT_EQ(refused.size(), 256u);
  EXPECT_EQ(refused[20], 7) << "a write whose frame leaves out the data block";

  std::vector<std::string> outcomes;
  for (const auto &r : sim().received()) outcomes.push_back(r.outcome);
  EXPECT_EQ(outcomes, (std::vector<std::string>{"noanswer", "short", "long", "badecho", "refused-7"}));
}

}  // namespace
}  // namespace kx7::test
