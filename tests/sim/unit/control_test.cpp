// The control protocol's requests on buffers, fields, drives and the copy,
// and the record of received buffers.
#include <gtest/gtest.h>

#include "in_process_unit.h"

namespace kx7::test {
namespace {

// Requests and answers are plain text, and bytes come back as space-separated two-digit hex.
TEST(SimControl, BuffersAndNamedFields) {
  InProcessUnit u;
  EXPECT_EQ(u.ctl("ping"), "pong");
  EXPECT_EQ(u.ctl("get config 0 2"), "5a a5");
  EXPECT_EQ(u.ctl("get config 104"), "4b");
  // set accepts bytes in mixed forms: "0102" becomes two bytes, while "3" and "0x4" become one
  // each.
  u.ctl("set array 40 0102 3 0x4");
  EXPECT_EQ(u.ctl("get array 40 4"), "01 02 03 04");
  // buzzer_off_time maps to two bytes at config offset 14, stored low byte first. Read by name it
  // is given in decimal: 0x1234 is 4660.
  u.ctl("field buzzer_off_time 0x1234");
  EXPECT_EQ(u.ctl("get config 14 2"), "34 12") << "low byte first";
  EXPECT_EQ(u.ctl("field buzzer_off_time"), "4660");
  // Text fields are padded with spaces to their width, so "Test Unit 2" comes back as 14
  // characters.
  u.ctl("field product_type Test Unit 2");
  EXPECT_EQ(u.ctl("field product_type"), "Test Unit 2   ");
  u.ctl("drive 2 sectors 123456");
  // With active_channel 1, the capacity field reports drive 2's sector count.
  u.ctl("field active_channel 1");
  EXPECT_EQ(u.ctl("field capacity"), "123456") << "the capacity follows the source";
  // Model text is stored with each byte pair swapped: "AB CDE" is held as "BA", "C " and "ED".
  u.ctl("drive 1 model AB CDE");
  EXPECT_EQ(u.ctl("get array 84 6"), "42 41 43 20 45 44") << "swapped pairs";
}

// Every unknown, malformed or out-of-range request is refused. For example, "get config 510 3"
// would run past the 512-byte buffer.
TEST(SimControl, BadRequestsAreRefused) {
  InProcessUnit u;
  for (const char *bad : {"", "bogus", "get", "get flash 0", "get config 512", "get config 510 3",
                          "get config 0 0", "set config 0", "set config 0 xyz", "set config 511 01 02",
                          "field nosuch", "field copy_percent 256", "field copy_percent 1 2",
                          "field product_type 123456789012345", "drive 3 ok", "drive 1", "drive 1 fly",
                          "drive 1 serial 123456789012345678901", "drive 1 errors 1", "drive 1 led 256",
                          "copy", "copy fly", "copy end 1", "copy end 12", "copy done-status 1",
                          "copy fail 3", "copy fail 1 1", "copy set 1", "log", "log get 1", "log get x",
                          "buzzer on", "flash", "flash get 0x2000000 1", "flash get 0 4097"})
    EXPECT_TRUE(u.ctl_refused(bad)) << '"' << bad << '"';
  // Once drive 2 is marked absent, copy start is refused.
  u.ctl("drive 2 absent");
  EXPECT_TRUE(u.ctl_refused("copy start")) << "a drive is missing";
}

// reset restores fields (copy_percent goes back to 100) but keeps the slow fault and the log of
// received buffers.
TEST(SimControl, ResetKeepsFaultsAndTheReceivedLog) {
  InProcessUnit u;
  u.ctl("field copy_percent 9");
  u.ctl("fault slow 5");
  u.send(4, 0);
  u.ctl("reset");
  EXPECT_EQ(u.ctl("field copy_percent"), "100");
  EXPECT_EQ(value_of(u.ctl("fault status"), "slow"), "5");
  EXPECT_EQ(u.ctl("log count"), "1");
  u.ctl("log clear");
  EXPECT_EQ(u.ctl("log count"), "0");
  EXPECT_EQ(u.ctl("log list"), "");
}

TEST(SimControl, ReceivedBuffersAreListedWithTheirRequestBytes) {
  InProcessUnit u;
  // Bytes 24 and 26 appear as their own columns in the listing. Bytes 60 to 63 hold the address
  // little-endian, here 0x1000200. The buffer is sealed after these edits.
  RawBuffer cmd = make_command(12, 0);
  cmd[24] = 7;
  cmd[26] = 1;
  cmd[60] = 0x00;
  cmd[61] = 0x02;
  cmd[63] = 0x01;
  seal(cmd);
  // A serial exchange with 256 bytes sent and 768 expected. It is refused with status 5 because
  // the address lies in the unselected high window.
  u.exchange(cmd, sim::Transport::SERIAL, 256, 768);
  EXPECT_EQ(u.ctl("log list"), "1 serial 12 0 4660 refused-5 256 768 7 1 0x1000200") << "high window not selected";
  const std::string got = u.ctl("log get 1");
  EXPECT_EQ(got.substr(0, got.find('\n')), "1 serial 12 0 4660 refused-5 256 768 7 1 0x1000200");
  // log get adds a hex dump under the summary line. Its first row of 16 bytes is 47 characters (32
  // digits and 15 spaces).
  EXPECT_EQ(got.substr(got.find('\n') + 1, 47), "56 45 4d 54 25 01 b0 fd 0c 00 00 aa 55 00 00 00");
}

// copy set fixes done and total and freezes the counts. copy complete raises done to total and
// ends in the chosen done-status. copy end writes the array status directly.
TEST(SimControl, CopyStatusShowsTheEngine) {
  InProcessUnit u;
  u.ctl("copy start");
  u.ctl("copy set 5 10");
  EXPECT_EQ(u.ctl("copy status"), "status 1\ndone 5\ntotal 10\nrate 2000000\nfrozen 1\ndone_status 2");
  u.ctl("copy done-status 0");
  u.ctl("copy complete");
  EXPECT_EQ(u.ctl("copy status"), "status 0\ndone 10\ntotal 10\nrate 2000000\nfrozen 1\ndone_status 0");
  u.ctl("copy end 4");
  EXPECT_EQ(u.ctl("field array_status"), "4");
}

}  // namespace
}  // namespace kx7::test
