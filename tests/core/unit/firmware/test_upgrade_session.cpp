// One firmware upgrade per unit, the monitor stopped for it, and its end in
// the application log however the program ends, through stand-ins for pkill
// and kx7mon first on PATH.
#include "firmware/upgrade-session.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>

#include "app/app-log.h"
#include "app/paths.h"
#include "base/clock.h"
#include "home.h"
#include "record.h"
#include "monitor_stand_ins.h"
#include "text.h"
#include "link/field-map.h"

namespace kx7 {
namespace {

constexpr const char *SERIAL = "00A7C31E5B90D2F4";

class Sessions : public ::testing::Test {
 protected:
  std::string record() const { return monitor_.record(); }
  std::string recorded() const { return monitor_.recorded(); }
  std::string recorded_after_start() const { return monitor_.recorded_after_start(); }
  // A unit as the upgrade screens leave it: found at path, its
  // configuration (with the serial number) read.
  std::unique_ptr<_kx7info> unit(const std::string &path, const char *serial = SERIAL) {
    auto info = test::blank_record();
    test::init_record(*info, TRANSPORT_FILE, path);
    std::memcpy(info->config_buff + cfg::UNIT_SERIAL, serial, cfg::UNIT_SERIAL_LEN);
    return info;
  }

  test::TempHome home_;
  test::MonitorStandIns monitor_{home_};
};

using test::in_child;

TEST_F(Sessions, SecondUpgradeOfTheSameUnitIsRefusedAtOnce) {
  // The first upgrade runs in another process until told to end.
  int started[2], go_on[2];
  ASSERT_EQ(pipe(started), 0);
  ASSERT_EQ(pipe(go_on), 0);
  const auto by_file = unit("/mnt/unit");
  const pid_t first = fork();
  if (first == 0) {
    close(go_on[1]);
    upgrade_session session(by_file.get());
    const char active = session.active() ? 'y' : 'n';
    (void)!write(started[1], &active, 1);
    char byte;
    (void)!read(go_on[0], &byte, 1);
    _exit(0);
  }
  char active = 0;
  ASSERT_EQ(read(started[0], &active, 1), 1);
  ASSERT_EQ(active, 'y');

  // The same unit over its serial port; another unit.
  const auto by_serial = unit("/dev/ttyS0");
  {
    upgrade_session second(by_serial.get());
    EXPECT_FALSE(second.active());
    EXPECT_EQ(second.refusal(), "Another firmware upgrade of this KX7 unit is running; this one was not started.");
    const auto other = unit("/mnt/other", "00A7C31E5B90D2F5");
    upgrade_session other_unit(other.get());
    EXPECT_TRUE(other_unit.active()) << other_unit.refusal();
  }
  // The refused upgrade left the monitor alone; the other unit's stopped and started it.
  EXPECT_EQ(recorded_after_start(), "pkill -9 kx7mon\npkill -9 kx7mon\nstart\n");
  EXPECT_NE(home_.app_log().find("Firmware Upgrade: Another firmware upgrade of this KX7 unit is running; this "
                                 "one was not started.\n"),
            std::string::npos)
      << home_.app_log();

  close(go_on[1]);
  int status = 0;
  waitpid(first, &status, 0);
  upgrade_session after_it(by_serial.get());
  EXPECT_TRUE(after_it.active()) << after_it.refusal();
  for (int fd : {started[0], started[1], go_on[0]}) close(fd);
}

// The lock directory is everyone's: a link or a file another user planted
// at the lock's name (and could hold for ever) neither blocks the upgrade
// nor is followed; root puts its own lock file there.
TEST_F(Sessions, ThingsPlantedAtTheLockDoNotBlockTheUpgrade) {
  const auto info = unit("/mnt/unit");
  const std::string lock = upgrade_lock_path(SERIAL);
  const std::string elsewhere = home_.path() + "/elsewhere";
  for (const bool link : {true, false}) {
    SCOPED_TRACE(link ? "a symbolic link" : "a file of another user");
    if (link) {
      std::filesystem::create_symlink(elsewhere, lock);
    } else {
      test::write_text_file(lock, "");
      ASSERT_EQ(chown(lock.c_str(), 65534, 65534), 0);
    }
    {
      upgrade_session session(info.get());
      EXPECT_TRUE(session.active()) << session.refusal();
    }
    struct stat st{};
    ASSERT_EQ(lstat(lock.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_uid, geteuid());
    EXPECT_FALSE(std::filesystem::exists(elsewhere));
    std::filesystem::remove(lock);
  }
}

// The entry a handler writes has the log's own time stamp.
bool stamped_between(const std::string &line, time_t from, time_t to) {
  char stamp[LOG_STAMP_SIZE];
  for (time_t t = from; t <= to; ++t)
    if (line.rfind(std::string(format_log_time(t, stamp, sizeof stamp)) + ": ", 0) == 0) return true;
  return false;
}

TEST_F(Sessions, EndByASignalOrByExitIsLoggedAndTheMonitorStarted) {
  const auto info = unit("/mnt/unit");
  const std::string by_signal = "Firmware Upgrade: Flash Upgrade Was NOT Successful: the program was ended by SIGTERM.";
  const std::string erased = std::string("Firmware Upgrade: ") + FLASH_NO_VALID_FIRMWARE;
  const time_t before = time(nullptr);
  int status = in_child([&] {
    upgrade_session session(info.get());
    session.unit_state()->unvalidated = 1;
    raise(SIGTERM);
  });
  const time_t after = time(nullptr);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
  EXPECT_EQ(recorded_after_start(), "pkill -9 kx7mon\nstart\n");
  std::string log = home_.app_log();
  const size_t at = log.find(by_signal + "\n\n");
  ASSERT_NE(at, std::string::npos) << log;
  const size_t entry = log.rfind('\n', at) + 1;  // its stamp (npos + 1 is 0)
  EXPECT_TRUE(stamped_between(log.substr(entry), before, after)) << log;
  const size_t next = log.find("\n\n", at) + 2;  // the entry that follows
  EXPECT_NE(log.find(": " + erased + "\n\n", next), std::string::npos) << log;

  std::remove(home_.app_log_path().c_str());
  std::remove(record().c_str());
  status = in_child([&] {
    upgrade_session session(info.get());
    std::exit(0);
  });
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(recorded_after_start(), "pkill -9 kx7mon\nstart\n");
  log = home_.app_log();
  EXPECT_NE(log.find("Firmware Upgrade: Flash Upgrade Was NOT Successful: the program ended before the upgrade did.\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find(FLASH_NO_VALID_FIRMWARE), std::string::npos) << log;  // nothing was erased

  // Reported by the front end: no word of its own.
  std::remove(home_.app_log_path().c_str());
  status = in_child([&] {
    upgrade_session session(info.get());
    session.finish();
    raise(SIGTERM);
  });
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
  EXPECT_EQ(home_.app_log(), "");
}

}  // namespace
}  // namespace kx7
