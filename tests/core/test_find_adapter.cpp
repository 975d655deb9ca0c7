// Finding the unit: mount lines in order, non-"/dev" lines skipped, serial
// ports after the mounts, serial-only.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>

#include "home.h"
#include "link/kx7.h"
#include "sim_process.h"
#include "text.h"

namespace kx7 {
namespace {

using test::SimProcess;
using test::TempHome;

class FindAdapter : public ::testing::Test {
 protected:
  FindAdapter() : home_(sim_) { sim_.ctl("log clear"); }
  ~FindAdapter() override { set_use_serial_only(0); }

  void write_mounts(const std::string &text) {
    mounts_ = home_.path() + "/mounts.test";
    std::ofstream(mounts_) << text;
    home_.set_mounts(mounts_);
  }
  std::string plain_dir(const char *name) {
    const std::string dir = home_.path() + "/" + name;
    mkdir(dir.c_str(), 0755);
    return dir;
  }
  int find() {
    std::memset(&info_, 0xEE, sizeof info_);
    return kx7_find_adapter(&info_);
  }

  SimProcess sim_;
  TempHome home_;
  std::string mounts_;
  _kx7info info_;
};

TEST_F(FindAdapter, SkipsNonDevLinesAndTakesTheUnitsVolume) {
  const std::string decoy = plain_dir("decoy");
  write_mounts("rootfs " + decoy + " rootfs rw 0 0\nproc /proc proc rw 0 0\n/dev/kx7sim " + sim_.volume() +
               " fuse rw 0 0\n");
  ASSERT_EQ(find(), 0);
  EXPECT_STREQ(info_.path, sim_.volume().c_str());
  EXPECT_EQ(info_.transport, TRANSPORT_FILE);
  EXPECT_EQ(info_.config_buff[0], 0x5A);
  struct stat st{};
  EXPECT_NE(stat((decoy + "/kx7cmd").c_str(), &st), 0);  // the rootfs line was never tried
  EXPECT_EQ(sim_.received().size(), 1u);
}

TEST_F(FindAdapter, TriesDevLinesInOrderUntilOneAnswers) {
  const std::string silent = plain_dir("silent");
  write_mounts("/dev/sda1 " + silent + " ext4 rw 0 0\n/dev/kx7sim " + sim_.volume() + " fuse rw 0 0\n");
  ASSERT_EQ(find(), 0);
  EXPECT_STREQ(info_.path, sim_.volume().c_str());
  struct stat st{};
  EXPECT_NE(stat((silent + "/kx7cmd").c_str(), &st), 0);  // tried first, no answer there, nothing left
  // Volumes that are not the unit are the search's daily bread: no log line.
  EXPECT_EQ(home_.app_log().find("no answer"), std::string::npos) << home_.app_log();
}

// A volume whose command file is a planted hard link is skipped at once;
// the file it leads to is untouched, and nothing is removed.
TEST_F(FindAdapter, VolumeWithAPlantedHardLinkIsSkipped) {
  const std::string trap = plain_dir("trap");
  const std::string precious = home_.path() + "/precious";
  { std::ofstream(precious) << "keep me"; }
  ASSERT_EQ(link(precious.c_str(), (trap + "/kx7cmd").c_str()), 0);
  write_mounts("/dev/sda1 " + trap + " ext4 rw 0 0\n/dev/kx7sim " + sim_.volume() + " fuse rw 0 0\n");
  ASSERT_EQ(find(), 0);
  EXPECT_STREQ(info_.path, sim_.volume().c_str());
  EXPECT_EQ(test::read_text_file(precious), "keep me");
  struct stat st{};
  EXPECT_EQ(stat((trap + "/kx7cmd").c_str(), &st), 0);
  EXPECT_NE(home_.app_log().find(trap + "/kx7cmd has 2 links"), std::string::npos) << home_.app_log();
}

// Mount points that decode to a relative path are not tried; one holding a
// line end is tried, and its line end is logged as \n.
TEST_F(FindAdapter, OddMountPointsAreSkippedOrLoggedOnOneLine) {
  const std::string dir = plain_dir("odd");
  write_mounts("/dev/w relative ext4 rw 0 0\n/dev/v " + dir + "/no\\012such ext4 rw 0 0\n/dev/kx7sim " +
               sim_.volume() + " fuse rw 0 0\n");
  ASSERT_EQ(find(), 0);
  EXPECT_STREQ(info_.path, sim_.volume().c_str());
  const std::string log = home_.app_log();
  EXPECT_NE(log.find(": send_command_kx7_file: open1 " + dir + "/no\\nsuch/kx7cmd, error is: "), std::string::npos)
      << log;
  EXPECT_EQ(log.find("relative"), std::string::npos) << log;
}

TEST_F(FindAdapter, SerialPortsAfterMounts) {
  write_mounts("/dev/sda1 " + plain_dir("silent") + " ext4 rw 0 0\n");
  ASSERT_EQ(find(), 0);
  EXPECT_EQ(info_.transport, TRANSPORT_SERIAL);
  EXPECT_STREQ(info_.path, sim_.serial_device().c_str());
  EXPECT_EQ(home_.app_log().find("/proc/mounts"), std::string::npos);
}

TEST_F(FindAdapter, UnreadableMountTableIsLoggedThenSerialIsTried) {
  home_.set_mounts(home_.path() + "/no-such-table");
  ASSERT_EQ(find(), 0);
  EXPECT_EQ(info_.transport, TRANSPORT_SERIAL);
  EXPECT_NE(home_.app_log().find("kx7_find_adapter: /proc/mounts: No such file or directory"), std::string::npos)
      << home_.app_log();
}

TEST_F(FindAdapter, SerialOnlyNeverReadsTheMountTable) {
  home_.set_mounts(home_.path() + "/no-such-table");
  set_use_serial_only(1);
  ASSERT_EQ(find(), 0);
  EXPECT_EQ(info_.transport, TRANSPORT_SERIAL);
  EXPECT_EQ(home_.app_log().find("/proc/mounts"), std::string::npos);
  for (const auto &r : sim_.received()) EXPECT_EQ(r.transport, "serial");
}

TEST_F(FindAdapter, NothingAnswers) {
  write_mounts("proc /proc proc rw 0 0\n");
  home_.set_serial_dir(plain_dir("no-ports"));
  EXPECT_EQ(find(), -1);
}

TEST_F(FindAdapter, JunkMountTableDoesNotBreakTheSearch) {
  std::string junk = "/dev\n/dev/x\n" + std::string(30000, 'z') + "\n/dev/y " + std::string(12000, 'a') +
                     " x\n\x01\x02\xff garbage\n";
  write_mounts(junk + "/dev/kx7sim " + sim_.volume() + " fuse rw 0 0\n");
  ASSERT_EQ(find(), 0);
  EXPECT_STREQ(info_.path, sim_.volume().c_str());
}

}  // namespace
}  // namespace kx7
