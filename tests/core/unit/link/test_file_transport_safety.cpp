// The command file on a volume where nothing answers: how it is named,
// created and refused.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "home.h"
#include "link/kx7.h"
#include "record.h"
#include "text.h"

namespace kx7 {
namespace {

class CommandFile : public ::testing::Test {
 protected:
  CommandFile() : volume_(home_.path() + "/vol") {
    mkdir(volume_.c_str(), 0755);
    list_mounts("/dev/sdz1 " + volume_ + " ext4 rw 0 0\n");
    test::init_record(info_, TRANSPORT_FILE, volume_);
  }
  // The mount table the transport checks the volume against.
  void list_mounts(const std::string &lines) {
    const std::string table = home_.scratch() + "/mounts";
    std::ofstream(table) << lines;
    home_.set_mounts(table);
  }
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

TEST_F(CommandFile, UnansweredFileStaysInsideTheMountPointOwnerOnly) {
  EXPECT_EQ(send_once(), KX7_BUSY);
  struct stat st{};
  ASSERT_EQ(stat((volume_ + "/kx7cmd").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(st.st_size, 1024);
  EXPECT_NE(stat((volume_ + "kx7cmd").c_str(), &st), 0);  // not beside it
}

// A volume that is unmounted leaves its mount point behind as a plain
// directory on the disk below: nothing is written there.
TEST_F(CommandFile, NothingIsWrittenIntoAMountPointTheTableDoesNotList) {
  list_mounts("/dev/sdz1 " + volume_ + "/elsewhere ext4 rw 0 0\n/dev/sdz2 /data ext4 rw 0 0\n");
  EXPECT_EQ(send_once(), -1);
  EXPECT_TRUE(std::filesystem::is_empty(volume_));
  EXPECT_NE(home_.app_log().find("send_command_kx7_file: " + volume_ + " is not a mounted volume now; " + volume_ +
                                 "/kx7cmd not written"),
            std::string::npos)
      << home_.app_log();
  EXPECT_FALSE(kx7_unit_present(&info_));
  list_mounts("/dev/sdz1 " + volume_ + "/ ext4 rw 0 0\n");
  EXPECT_TRUE(kx7_unit_present(&info_));
  EXPECT_EQ(send_once(), KX7_BUSY);  // listed: written, and nobody answers
}

TEST_F(CommandFile, TrailingSlashGivesOneSlash) {
  std::snprintf(info_.path, sizeof info_.path, "%s/", volume_.c_str());
  EXPECT_EQ(send_once(), KX7_BUSY);
  struct stat st{};
  EXPECT_EQ(stat((volume_ + "/kx7cmd").c_str(), &st), 0);
}

TEST_F(CommandFile, PlantedLinkIsNotFollowed) {
  const std::string target = home_.path() + "/precious";
  { std::ofstream(target) << "keep me"; }
  ASSERT_EQ(symlink(target.c_str(), (volume_ + "/kx7cmd").c_str()), 0);
  EXPECT_EQ(send_once(), -1);
  EXPECT_EQ(test::read_text_file(target), "keep me");
  EXPECT_NE(home_.app_log().find("send_command_kx7_file: open1 " + volume_ + "/kx7cmd, error is: "),
            std::string::npos)
      << home_.app_log();
}

TEST_F(CommandFile, NonRegularFileIsRefused) {
  ASSERT_EQ(mkfifo((volume_ + "/kx7cmd").c_str(), 0600), 0);
  EXPECT_EQ(send_once(), -1);
  struct stat st{};
  ASSERT_EQ(lstat((volume_ + "/kx7cmd").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));  // left alone, not removed
}

TEST_F(CommandFile, MissingVolumeIsLoggedAsOpenFailure) {
  std::snprintf(info_.path, sizeof info_.path, "%s/absent", volume_.c_str());
  EXPECT_EQ(send_once(), -1);
  EXPECT_NE(home_.app_log().find("open1 "), std::string::npos);
}

// A command file planted before the program came is never written through:
// a hard link would carry the command into the other file, another user's
// file would let that user read or change it on its way to the unit. The
// exchange fails with a line naming the file, and the file is left in place.
TEST_F(CommandFile, PlantedHardLinkOrAnotherUsersFileIsNeverWrittenThrough) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give a file to another user";
  const std::string name = volume_ + "/kx7cmd";
  const std::string other = home_.path() + "/other";
  const struct {
    const char *what;
    bool hard_link;
    uid_t owner;
    std::string logged;
  } cases[] = {
      {"hard link", true, 0, name + " has 2 links (a hard link); not used"},
      {"another user's file", false, 65534, name + " belongs to user 65534; not used"},
  };
  for (const auto &c : cases) {
    { std::ofstream(other) << "keep me"; }
    if (c.hard_link) {
      ASSERT_EQ(link(other.c_str(), name.c_str()), 0);
    } else {
      std::filesystem::copy_file(other, name);
      ASSERT_EQ(chown(name.c_str(), c.owner, c.owner), 0);
      ASSERT_EQ(chmod(name.c_str(), 0666), 0);
    }
    EXPECT_EQ(send_once(), -1) << c.what;
    EXPECT_EQ(test::read_text_file(name), "keep me") << c.what;
    EXPECT_EQ(test::read_text_file(other), "keep me") << c.what;
    EXPECT_NE(home_.app_log().find("send_command_kx7_file: " + c.logged), std::string::npos) << home_.app_log();
    ASSERT_EQ(unlink(name.c_str()), 0) << c.what << ": the file was removed";
  }
}

// On a FAT volume every file belongs to the mount's owner, whoever made it:
// a file owned by the owner of the mount point is the program's own.
TEST_F(CommandFile, FileOfTheMountPointsOwnerIsUsed) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give files to another user";
  const std::string name = volume_ + "/kx7cmd";
  { std::ofstream(name) << "left by an earlier attempt"; }
  ASSERT_EQ(chown(volume_.c_str(), 65534, 65534), 0);
  ASSERT_EQ(chown(name.c_str(), 65534, 65534), 0);
  EXPECT_EQ(send_once(), KX7_BUSY);  // written and read back; nobody answers
  EXPECT_EQ(test::read_text_file(name).size(), 1024u);
}

}  // namespace
}  // namespace kx7
