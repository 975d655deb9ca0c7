// The installation's config file: the last image time written whole and
// read back, and files that are not what they should be.
#include "app/app-config.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "home.h"
#include "scoped.h"
#include "text.h"

namespace kx7 {
namespace {

namespace fs = std::filesystem;

// The data directory alone: each test makes the files it needs.
class AppConfig : public testing::Test {
 protected:
  fs::path home() const { return home_.path(); }
  fs::path data_dir() const { return home_.data_dir(); }
  fs::path config() const { return home_.config_file(); }
  void write(const std::string &text) { std::ofstream(config()) << text; }
  std::string read() const { return test::read_text_file(config()); }

  test::TempHome home_{test::HomeOptions{.config = false, .logs = false}};
};

TEST_F(AppConfig, WritesOneLineAndReadsItBack) {
  write("LAST_IM_TM= \n");
  ASSERT_EQ(write_last_image_time(1183431909), 0);
  EXPECT_EQ(read(), "LAST_IM_TM= 1183431909\n");
  int64_t when = 0;
  EXPECT_EQ(read_last_image_time(&when), 0);
  EXPECT_EQ(when, 1183431909);
  // Only the new file is left in the directory: no scratch file behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(data_dir()), fs::directory_iterator()), 1);
}

TEST_F(AppConfig, ReadingTakesTheLastTimeAndSkipsLinesWithout) {
  const struct {
    const char *text;
    int result;
    int64_t when;
  } cases[] = {
      {"LAST_IM_TM= 100\nLAST_IM_TM= 200\n", 0, 200},
      {"LAST_IM_TM= 100\nOTHER= 5\n", 0, 100},
      {"LAST_IM_TM= 100\nLAST_IM_TM= \n", 0, 100},
      {"LAST_IM_TM= \n", 1, -7},
      {"", 1, -7},
      {"LAST_IM_TM= 42", 0, 42},  // no line end at the end of the file
      {"  LAST_IM_TM= 42\n", 1, -7},
      // A negative time is none: no copy ended before 1970.
      {"LAST_IM_TM= -38000000000\n", 1, -7},
      {"LAST_IM_TM= 100\nLAST_IM_TM= -1\n", 0, 100},
  };
  for (const auto &c : cases) {
    write(c.text);
    int64_t when = -7;
    EXPECT_EQ(read_last_image_time(&when), c.result) << c.text;
    EXPECT_EQ(when, c.when) << c.text;
  }
}

TEST_F(AppConfig, RefusesWhatIsNotARegularFile) {
  int64_t when = 0;
  EXPECT_EQ(read_last_image_time(&when), -1);  // missing
  EXPECT_EQ(check_install_directory(), -1);

  // A FIFO must neither block the reader nor be written through.
  ASSERT_EQ(mkfifo(config().c_str(), 0600), 0);
  EXPECT_EQ(read_last_image_time(&when), -1);
  fs::remove(config());

  // A planted link is replaced by the new file, its target left alone.
  const fs::path target = home() / "target";
  std::ofstream(target) << "precious\n";
  fs::create_symlink(target, config());
  EXPECT_EQ(read_last_image_time(&when), -1);
  ASSERT_EQ(write_last_image_time(5), 0);
  EXPECT_FALSE(fs::is_symlink(config()));
  std::ifstream in(target);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "precious");
  EXPECT_EQ(check_install_directory(), 0);
}

// Every front end judges the installation by check_install_directory: a
// runaway config (past the 1 MiB the time is read from) is still the
// installation's file; only its time is not read.
TEST_F(AppConfig, AConfigPastTheReadLimitIsStillTheInstallation) {
  write("LAST_IM_TM= 100\n" + std::string(1 << 20, '#') + "\n");
  EXPECT_EQ(check_install_directory(), 0);
  int64_t when = 0;
  EXPECT_EQ(read_last_image_time(&when), -1);
}

TEST_F(AppConfig, InstallationCheckNamesAConfigThatIsNotARegularFile) {
  fs::create_directories(data_dir() / "logs");
  ASSERT_EQ(mkfifo(config().c_str(), 0600), 0);
  EXPECT_EQ(check_install_directory(), -1);
  fs::remove(config());
  std::ofstream(home() / "target") << "LAST_IM_TM= \n";
  fs::create_symlink(home() / "target", config());
  EXPECT_EQ(check_install_directory(), -1);
  const std::string log = home_.app_log();
  const std::string line = ": Finding Install Directory: " + config().string() + " is not a regular file\n\n";
  EXPECT_EQ(test::count_of(log, line), 2) << log;
}

// Root is the effective user id, whatever USER says (sudo, su and cron set
// it differently, or not at all).
TEST(AppConfigChecks, RootIsTheEffectiveUserNotUSER) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to be another user for a while";
  for (const char *user : {"root", "alice", "rooted", static_cast<const char *>(nullptr)}) {
    SCOPED_TRACE(user ? user : "(unset)");
    test::ScopedEnv as_user("USER", user);
    EXPECT_TRUE(is_root_user());
    test::ScopedEffectiveUser nobody(test::NOBODY_UID);
    ASSERT_TRUE(nobody.ok());
    EXPECT_FALSE(is_root_user());
  }
}

}  // namespace
}  // namespace kx7
