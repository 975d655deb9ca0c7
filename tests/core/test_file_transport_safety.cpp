// The command file on a volume where nothing answers: how it is named,
// created and refused.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>

#include "kx7.h"
#include "sim_process.h"

namespace kx7 {
namespace {

// The temporary home is made without a simulator and the volume is a plain directory, so no
// command file written there is ever answered.
class CommandFile : public ::testing::Test {
 protected:
  CommandFile() : home_("", "") {
    volume_ = home_.path() + "/vol";
    mkdir(volume_.c_str(), 0755);
    // The record is zeroed so every field but the transport and path is zero. snprintf truncates a
    // path longer than the field.
    std::memset(&info_, 0, sizeof info_);
    info_.transport = TRANSPORT_FILE;
    std::snprintf(info_.path, sizeof info_.path, "%s", volume_.c_str());
  }
  // The checksum is set after the command byte, so it covers that byte. Each call rebuilds the
  // buffer from scratch.
  int send_once() {
    init_kx7_buffer(buf_);
    buf_[hdr::CMD] = CMD_READ_BUFFER;
    set_kx7buff_chksum(buf_);
    return send_command_kx7_file(&info_, buf_);
  }
  test::TempHome home_;
  std::string volume_;
  _kx7info info_;
  unsigned char buf_[CMD_BUFF_ALLOC];
};

// An unanswered send returns KX7_BUSY and leaves a 1024-byte owner-only file.
TEST_F(CommandFile, UnansweredFileStaysInsideTheMountPointOwnerOnly) {
  EXPECT_EQ(send_once(), KX7_BUSY);
  struct stat st{};
  ASSERT_EQ(stat((volume_ + "/kx7cmd").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(st.st_size, 1024);
  EXPECT_NE(stat((volume_ + "kx7cmd").c_str(), &st), 0);  // not beside it
}

// A trailing slash on the volume path must still lead to the same single file inside the volume.
TEST_F(CommandFile, TrailingSlashGivesOneSlash) {
  std::snprintf(info_.path, sizeof info_.path, "%s/", volume_.c_str());
  EXPECT_EQ(send_once(), KX7_BUSY);
  struct stat st{};
  EXPECT_EQ(stat((volume_ + "/kx7cmd").c_str(), &st), 0);
}

// A symbolic link planted at the command file's name makes the send fail with -1. The file it
// points to keeps its text, and the failed open is logged.
TEST_F(CommandFile, PlantedLinkIsNotFollowed) {
  const std::string target = home_.path() + "/precious";
  { std::ofstream(target) << "keep me"; }
  ASSERT_EQ(symlink(target.c_str(), (volume_ + "/kx7cmd").c_str()), 0);
  EXPECT_EQ(send_once(), -1);
  std::ifstream in(target);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(text, "keep me");
  EXPECT_NE(home_.app_log().find("send_command_kx7_file: open1 " + volume_ + "/kx7cmd, error is: "),
            std::string::npos)
      << home_.app_log();
}

// A FIFO at the name is refused with -1 and stays in place.
TEST_F(CommandFile, NonRegularFileIsRefused) {
  ASSERT_EQ(mkfifo((volume_ + "/kx7cmd").c_str(), 0600), 0);
  EXPECT_EQ(send_once(), -1);
  struct stat st{};
  ASSERT_EQ(lstat((volume_ + "/kx7cmd").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));  // left alone, not removed
}

// A volume path that does not exist fails at the open and is logged under "open1".
TEST_F(CommandFile, MissingVolumeIsLoggedAsOpenFailure) {
  std::snprintf(info_.path, sizeof info_.path, "%s/absent", volume_.c_str());
  EXPECT_EQ(send_once(), -1);
  EXPECT_NE(home_.app_log().find("open1 "), std::string::npos);
}

}  // namespace
}  // namespace kx7
