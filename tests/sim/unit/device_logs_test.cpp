// The five device logs: where each is read and counted, what a block read
// answers, how tests set them up, and how one block read is made to fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <sstream>

#include "in_process_unit.h"

namespace kx7::test {
namespace {

// Read command code. Its sub-command selects which log is read.
constexpr uint8_t READ = 4;
// Offset where an answer's 512-byte data block starts. Status is at byte 20 and the echoed block
// number at byte 24.
constexpr int DATA = 256;

// One log's case: its name in log-blocks requests, its read sub-command, and the offset of its
// two-byte entry count in the array buffer's data. It also holds the factory block and entry
// counts.
struct LogCase {
  const char *name;
  uint8_t sub;
  int count_at;  // in the array buffer
  int blocks, entries;
};

// Lets gtest print each case by its name.
void PrintTo(const LogCase &c, std::ostream *os) { *os << c.name; }

// Factory state per log. write and host_err read their count from the same offset, 21.
const LogCase LOGS[] = {
    {"event", 3, 25, 2, 12}, {"cp_cmp", 4, 27, 1, 3}, {"write", 5, 21, 1, 2},
    {"host_err", 8, 21, 1, 2}, {"ch_err", 7, 29, 1, 1},
};

// Builds a read of one block of the log with sub-command sub. The last argument goes into byte 26
// and appears as the B26 column in the received list.
RawBuffer read_block(InProcessUnit &u, uint8_t sub, uint8_t block, uint8_t last = 0) {
  RawBuffer cmd = make_command(READ, sub);
  cmd[24] = block;
  cmd[26] = last;
  return u.send(cmd);
}

// True only when all 512 data bytes of an answer are zero.
bool all_zero(const RawBuffer &r) {
  return std::all_of(r.begin() + DATA, r.begin() + DATA + 512, [](uint8_t b) { return b == 0; });
}

// Reads the array buffer and takes the two-byte entry count at the given offset within its data.
uint64_t count_in_array(InProcessUnit &u, int at) { return le(&u.read_array()[DATA + at], 2); }

class SimDeviceLog : public ::testing::TestWithParam<LogCase> {};

// Blocks below the factory block count match "log-blocks get" byte by byte. Reads of blocks up to
// 7 past that count still succeed and echo the block number, but carry zeros.
TEST_P(SimDeviceLog, FactoryLogIsReadBlockByBlock) {
  const LogCase &p = GetParam();
  InProcessUnit u;
  EXPECT_EQ(count_in_array(u, p.count_at), static_cast<uint64_t>(p.entries));
  EXPECT_EQ(u.ctl("log-blocks " + std::string(p.name) + " status"),
            "sub " + std::to_string(p.sub) + "\ncount_at " + std::to_string(p.count_at) + "\ncount " +
                std::to_string(p.entries) + "\nvalid 1\nblocks " + std::to_string(p.blocks));
  for (int b = 0; b < 8; ++b) {
    const RawBuffer r = read_block(u, p.sub, static_cast<uint8_t>(b));
    ASSERT_EQ(r[20], 0);
    EXPECT_EQ(r[24], b) << "block number carried back";
    EXPECT_EQ(all_zero(r), b >= p.blocks) << "block " << b;
    const std::string stored = u.ctl("log-blocks " + std::string(p.name) + " get " + std::to_string(b));
    std::istringstream hex(stored);
    std::string byte;
    for (int i = 0; i < 512 && b < p.blocks; ++i) {
      hex >> byte;
      ASSERT_EQ(std::stoi(byte, nullptr, 16), r[DATA + i]) << "block " << b << " byte " << i;
    }
  }
  // Block 0 starts with a header: byte 0 is the valid flag and byte 1 the block count.
  const RawBuffer first = read_block(u, p.sub, 0);
  EXPECT_EQ(first[DATA + 0], 1) << "valid log";
  EXPECT_EQ(first[DATA + 1], p.blocks) << "block count";
}

TEST_P(SimDeviceLog, ContentsAndCountAreSetApart) {
  const LogCase &p = GetParam();
  const std::string log = "log-blocks " + std::string(p.name);
  InProcessUnit u;
  // "NAME 8 100" fills eight blocks and sets the count to 100.
  u.ctl(log + " 8 100");
  EXPECT_EQ(count_in_array(u, p.count_at), 100u);
  EXPECT_FALSE(all_zero(read_block(u, p.sub, 7)));

  // count changes only the array's entry count; the block contents stay.
  u.ctl(log + " count 7");
  EXPECT_EQ(count_in_array(u, p.count_at), 7u);
  EXPECT_EQ(u.ctl(log + " count"), "7");
  EXPECT_FALSE(all_zero(read_block(u, p.sub, 7))) << "the contents stay";

  // fill changes the header's block count and leaves the entry count. Block 3 then reads as zeros.
  u.ctl(log + " fill 3");
  EXPECT_EQ(count_in_array(u, p.count_at), 7u) << "the count stays";
  EXPECT_EQ(read_block(u, p.sub, 0)[DATA + 1], 3);
  EXPECT_TRUE(all_zero(read_block(u, p.sub, 3)));

  // block replaces a whole block: the bytes given come first and zeros follow. de ad be ef read
  // little-endian is 0xefbeadde.
  u.ctl(log + " block 1 de ad be ef");
  RawBuffer r = read_block(u, p.sub, 1);
  EXPECT_EQ(le(&r[DATA], 4), 0xefbeaddeu);
  EXPECT_TRUE(std::all_of(r.begin() + DATA + 4, r.begin() + DATA + 512, [](uint8_t b) { return b == 0; }))
      << "a whole block: zeros after the bytes given";
  // set patches bytes at an offset within a block and leaves the rest, so byte 0 keeps 0xde.
  u.ctl(log + " set 1 510 77 88");
  r = read_block(u, p.sub, 1);
  EXPECT_EQ(r[DATA + 510], 0x77);
  EXPECT_EQ(r[DATA + 511], 0x88);
  EXPECT_EQ(r[DATA + 0], 0xde);

  // empty zeroes the entry count and every block.
  u.ctl(log + " empty");
  EXPECT_EQ(count_in_array(u, p.count_at), 0u);
  for (uint8_t b = 0; b < 8; ++b) EXPECT_TRUE(all_zero(read_block(u, p.sub, b))) << "block " << int(b);
}

INSTANTIATE_TEST_SUITE_P(Logs, SimDeviceLog, ::testing::ValuesIn(LOGS),
                         [](const auto &info) { return std::string(info.param.name); });

// Setting host_err's count also sets write's count and the write_log_count field. "log-blocks
// write 2" sets the shared count to 8, but host_err's own header still says one block.
TEST(SimDeviceLogs, WriteAndHostErrorLogsShareTheirCount) {
  InProcessUnit u;
  u.ctl("log-blocks host_err count 300");
  EXPECT_EQ(u.ctl("log-blocks write count"), "300");
  EXPECT_EQ(u.ctl("field write_log_count"), "300");
  u.ctl("log-blocks write 2");
  EXPECT_EQ(u.ctl("log-blocks host_err count"), "8");
  EXPECT_EQ(read_block(u, 8, 0)[DATA + 1], 1) << "but not their blocks";
}

// Block 0's header is delivered as set, even when it claims 9 blocks. Its block count decides
// which reads carry data: at 2, block 2 reads as zeros while its stored bytes stay different from
// unfilled block 5.
TEST(SimDeviceLogs, HeaderSetByHandRulesWhichBlocksAnswer) {
  InProcessUnit u;
  u.ctl("log-blocks event 4");
  u.ctl("log-blocks event set 0 0 01 09");
  RawBuffer r = read_block(u, 3, 0);
  EXPECT_EQ(r[DATA + 0], 1);
  EXPECT_EQ(r[DATA + 1], 9) << "an invalid header is delivered as it is";
  EXPECT_FALSE(all_zero(read_block(u, 3, 3)));

  u.ctl("log-blocks event set 0 1 02");
  EXPECT_FALSE(all_zero(read_block(u, 3, 1)));
  EXPECT_TRUE(all_zero(read_block(u, 3, 2))) << "past the header's block count: zeros";
  EXPECT_NE(u.ctl("log-blocks event get 2"), u.ctl("log-blocks event get 5")) << "though still stored";

  // A valid flag of 0 is delivered as is.
  u.ctl("log-blocks event set 0 0 00");
  EXPECT_EQ(read_block(u, 3, 0)[DATA + 0], 0) << "a log marked not valid";
}

TEST(SimDeviceLogs, OneBlockReadFailsAndTheRequestBytesAreListed) {
  InProcessUnit u;
  u.ctl("log-blocks cp_cmp 3");
  // Refuses with status 5 once, and only for command 4, sub 4 with byte 24 equal to 2.
  u.ctl("fault refuse 5 1 only 4 4 2");
  // Block 2 of another log fails the sub-command filter, so it is answered.
  EXPECT_EQ(read_block(u, 3, 2)[20], 0) << "another log's block 2";
  EXPECT_EQ(read_block(u, 4, 0)[20], 0);
  EXPECT_EQ(read_block(u, 4, 0)[20], 0);
  EXPECT_EQ(read_block(u, 4, 1)[20], 0);
  EXPECT_EQ(read_block(u, 4, 2, 1)[20], 5) << "block 2 refused";
  EXPECT_EQ(read_block(u, 4, 2, 1)[20], 0) << "once";

  // Each line loses its leading index so lines compare by content. File exchanges show "-" for the
  // send and receive sizes.
  std::istringstream list(u.ctl("log list"));
  std::vector<std::string> lines;
  for (std::string line; std::getline(list, line);) lines.push_back(line.substr(line.find(' ') + 1));
  ASSERT_EQ(lines.size(), 6u);
  // TRANSPORT CMD SUB SEQ OUTCOME SEND RECV B24 B26 ADDR
  EXPECT_EQ(lines[1], "file 4 4 4662 done - - 0 0 0x0");
  EXPECT_EQ(lines[4], "file 4 4 4665 refused-5 - - 2 1 0x0");
  // log get 5 starts with the same summary line, index included.
  EXPECT_EQ(u.ctl("log get 5").substr(0, u.ctl("log get 5").find('\n')), "5 " + lines[4]);
}

TEST(SimDeviceLogs, BadRequestsAreRefused) {
  InProcessUnit u;
  // Every malformed request is refused, and the event log's status stays at the factory values
  // checked below.
  for (const char *bad : {"log-blocks", "log-blocks event", "log-blocks nolog 2", "log-blocks event 9",
                          "log-blocks event 2 70000", "log-blocks event get 8", "log-blocks event fill 9",
                          "log-blocks event count 65536", "log-blocks event empty now",
                          "log-blocks event set 0 511 01 02", "log-blocks event set 0 0 zz",
                          "log-blocks event block 8 01", "log-blocks event block 0",
                          "log-blocks event status 1"})
    EXPECT_TRUE(u.ctl_refused(bad)) << bad;
  EXPECT_EQ(u.ctl("log-blocks event status"), "sub 3\ncount_at 25\ncount 12\nvalid 1\nblocks 2") << "unchanged";
}

}  // namespace
}  // namespace kx7::test
