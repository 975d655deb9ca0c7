// The unit search leaves nothing behind on volumes that are not the unit:
// a command file it made there is removed, one that was there is kept.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "link/kx7.h"
#include "home.h"
#include "record.h"
#include "sim_process.h"

namespace kx7 {
namespace {

using test::SimProcess;
using test::TempHome;

class DiscoveryLitter : public ::testing::Test {
 protected:
  DiscoveryLitter() : home_(sim_) {}

  std::string volume(const char *name) {
    const std::string dir = home_.path() + "/" + name;
    mkdir(dir.c_str(), 0755);
    return dir;
  }
  // The unit last, after the given silent volumes.
  int find_after(const std::string &first, const std::string &second) {
    const std::string table = home_.path() + "/mounts.litter";
    std::ofstream(table) << "/dev/sda1 " << first << " ext4 rw 0 0\n/dev/sdb1 " << second
                         << " vfat rw 0 0\n/dev/kx7sim " << sim_.volume() << " fuse rw 0 0\n";
    setenv("KX7_MOUNTS", table.c_str(), 1);
    std::memset(&info_, 0, sizeof info_);
    return kx7_find_adapter(&info_);
  }
  static bool exists(const std::string &path) {
    struct stat st{};
    return lstat(path.c_str(), &st) == 0;
  }
  static std::string text_of(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  SimProcess sim_;
  TempHome home_;
  _kx7info info_;
};

TEST_F(DiscoveryLitter, SilentVolumeKeepsNoFileOfTheSearchButKeepsItsOwn) {
  const std::string clean = volume("clean");
  const std::string used = volume("used");
  const std::string own = used + "/kx7cmd";
  { std::ofstream(own) << "there before the search"; }

  ASSERT_EQ(find_after(clean, used), 0);
  EXPECT_STREQ(info_.path, sim_.volume().c_str());
  EXPECT_FALSE(exists(clean + "/kx7cmd"));
  ASSERT_TRUE(exists(own));
  // The search did write through it (every line before the unit is tried),
  // and still left it in place.
  EXPECT_EQ(text_of(own).size(), static_cast<size_t>(CMD_BUFF_SIZE));
}

// Outside the search an unanswered exchange keeps its file, as a unit that
// is only slow needs: the next try writes through it.
TEST_F(DiscoveryLitter, AnExchangeOutsideTheSearchKeepsItsFile) {
  const std::string silent = volume("silent");
  const std::string table = home_.path() + "/mounts.silent";
  std::ofstream(table) << "/dev/sda1 " << silent << " ext4 rw 0 0\n";
  setenv("KX7_MOUNTS", table.c_str(), 1);
  test::init_record(info_, TRANSPORT_FILE, silent);
  EXPECT_EQ(read_buffers(&info_, BUFF_CONFIG), KX7_BUSY);
  EXPECT_TRUE(exists(silent + "/kx7cmd"));
}

}  // namespace
}  // namespace kx7
