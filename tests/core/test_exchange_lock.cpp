// The exchange lock: one program at a time talks to a unit. Its file, the
// bounded wait, a lock file that cannot be used, and two processes
// exchanging with one unit at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "link/field-map.h"
#include "internal/kx7-internal.h"
#include "internal/lock-file.h"
#include "link/kx7.h"
#include "app/paths.h"
#include "scoped.h"
#include "home.h"
#include "record.h"
#include "sim_process.h"

namespace kx7 {
namespace {

using test::ScopedEnv;
using test::SimProcess;
using test::TempHome;

TEST(ExchangeLockPath, OneSafeNamePerUnitPathInTheLockDirectory) {
  {
    ScopedEnv unset("KX7_LOCK_DIR", nullptr);
    EXPECT_EQ(exchange_lock_path("/mnt/unit").rfind("/run/lock/kx7-", 0), 0u);
  }
  ScopedEnv dir("KX7_LOCK_DIR", "/tmp/locks/");
  const std::string long_path = "/" + std::string(PATH_MAX_KX7 - 1, 'a');
  for (const char *unit : {"/", "/mnt/unit", "/mnt/unit/", "/dev/ttyS0", "../../etc/passwd", "", long_path.c_str()}) {
    SCOPED_TRACE(std::string(unit).substr(0, 40));
    const std::string path = exchange_lock_path(unit);
    ASSERT_EQ(path.rfind("/tmp/locks/", 0), 0u) << path;
    const std::string name = path.substr(std::strlen("/tmp/locks/"));
    EXPECT_EQ(name.size(), std::strlen("kx7-0123456789abcdef.lock")) << name;
    EXPECT_EQ(name.rfind("kx7-", 0), 0u) << name;
    EXPECT_EQ(name.find('/'), std::string::npos) << name;
    EXPECT_EQ(exchange_lock_path(unit), path);  // every program finds the same file
  }
  EXPECT_NE(exchange_lock_path("/mnt/unit"), exchange_lock_path("/mnt/unit2"));
  EXPECT_NE(exchange_lock_path("/dev/ttyS0"), exchange_lock_path("/dev/ttyS1"));
}

class ExchangeLock : public ::testing::Test {
 protected:
  ExchangeLock() : home_(sim_) {
    test::init_record(info_, sim_, TRANSPORT_FILE);
    sim_.ctl("log clear");
  }
  ~ExchangeLock() override { set_exchange_lock_wait_ms(EXCHANGE_LOCK_WAIT_MS); }

  // Another program's hold on a unit's lock.
  static int hold(const std::string &unit_path) {
    const int fd = open(exchange_lock_path(unit_path.c_str()).c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
    return fd;
  }
  uint64_t received() { return std::stoull(sim_.ctl("log count")); }

  SimProcess sim_;
  TempHome home_;
  _kx7info info_;
};

TEST_F(ExchangeLock, AnExchangeLeavesOnePrivateLockFile) {
  ASSERT_EQ(read_buffers(&info_, BUFF_CONFIG), 0);
  int files = 0;
  const auto lock_dir = std::filesystem::path(exchange_lock_path(info_.path)).parent_path();
  for (const auto &entry : std::filesystem::directory_iterator(lock_dir)) {
    if (entry.path().extension() != ".lock") continue;
    ++files;
    EXPECT_EQ(entry.path().string(), exchange_lock_path(info_.path));
    struct stat st{};
    ASSERT_EQ(lstat(entry.path().c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0600u);
  }
  EXPECT_EQ(files, 1);
}

TEST_F(ExchangeLock, AHeldLockStopsTheExchangeAtTheBound) {
  set_exchange_lock_wait_ms(200);
  const int other_unit = hold(home_.path() + "/other-volume");
  EXPECT_EQ(read_buffers(&info_, BUFF_CONFIG), 0);  // another unit's lock is no obstacle
  const int held = hold(info_.path);
  const uint64_t before = received();
  EXPECT_EQ(read_buffers(&info_, BUFF_ARRAY), -1);
  EXPECT_EQ(received(), before);  // nothing reached the unit
  EXPECT_NE(home_.app_log().find(": send_command_kx7: " + sim_.volume() + " is in use by another program: its lock "),
            std::string::npos)
      << home_.app_log();
  close(held);
  close(other_unit);
  EXPECT_EQ(read_buffers(&info_, BUFF_ARRAY), 0);
}

TEST_F(ExchangeLock, TheExchangeWaitsForTheHolderAndThenGoesOn) {
  const int held = hold(info_.path);
  std::atomic<bool> released{false};
  std::thread holder([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    released = true;
    close(held);
  });
  const int result = read_buffers(&info_, BUFF_CONFIG);
  const bool waited = released;
  holder.join();
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(waited);
  EXPECT_EQ(info_.config_buff[cfg::SIGNATURE], cfg::SIG0);
}

// Whatever another user plants at the lock's name (a file of theirs, a
// link, a FIFO, a directory) is replaced by root's own lock file, never
// followed or waited on, and the lock is then in force: a holder keeps the
// exchange out.
TEST_F(ExchangeLock, PlantedThingsAreReplacedAndTheLockHolds) {
  const std::string name = exchange_lock_path(info_.path);
  const std::string target = home_.path() + "/elsewhere";
  struct planted {
    const char *what;
    std::function<int()> plant;
  };
  const planted cases[] = {
      {"a file of another user",
       [&] {
         const int fd = open(name.c_str(), O_RDONLY | O_CREAT | O_EXCL, 0644);
         const int r = fd < 0 ? -1 : fchown(fd, 65534, 65534);
         close(fd);
         return r;
       }},
      {"a symbolic link", [&] { return symlink(target.c_str(), name.c_str()); }},
      {"a FIFO", [&] { return mkfifo(name.c_str(), 0666); }},
      {"a directory", [&] { return mkdir(name.c_str(), 0777); }},
  };
  set_exchange_lock_wait_ms(200);
  for (const planted &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(c.plant(), 0) << std::strerror(errno);
    // In a child that an alarm ends, so that a wait on the FIFO cannot hang the run.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      alarm(10);
      _exit(read_buffers(&info_, BUFF_CONFIG) == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
    struct stat st{};
    ASSERT_EQ(lstat(name.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_uid, geteuid());
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_NE(lstat(target.c_str(), &st), 0);  // the link led nowhere new
    const int held = hold(info_.path);
    const uint64_t before = received();
    EXPECT_EQ(read_buffers(&info_, BUFF_ARRAY), -1);
    EXPECT_EQ(received(), before);
    close(held);
    EXPECT_EQ(read_buffers(&info_, BUFF_ARRAY), 0);
    ASSERT_EQ(unlink(name.c_str()), 0);
  }
  const std::string log = home_.app_log();
  EXPECT_NE(log.find(": Lock files: " + name + " was a file of user 65534, not a lock of this program's; replaced by its own"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find(name + " was a FIFO of user"), std::string::npos) << log;
  EXPECT_EQ(log.find("exchanges go on without it"), std::string::npos) << log;
  // Nothing is left beside the lock file: no temporary name, no directory.
  for (const auto &entry : std::filesystem::directory_iterator(std::filesystem::path(name).parent_path()))
    EXPECT_EQ(entry.path().string().find(name + "."), std::string::npos) << entry.path();
}

// The same for the upgrade lock, and a lock that a second opener of the
// replaced file cannot take while the first holds it.
TEST(LockFile, APlantedFileNeverBlocksTheLock) {
  TempHome home;
  const std::string name = upgrade_lock_path("00A7C31E5B90D2F4");
  {
    const int fd = open(name.c_str(), O_RDONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(fchown(fd, 65534, 65534), 0);
    close(fd);
  }
  std::string why;
  const unique_fd first = open_lock_file(name, &why);
  ASSERT_TRUE(first.valid()) << why;
  EXPECT_TRUE(lock_file_in_place(first.get(), name));
  ASSERT_EQ(flock(first.get(), LOCK_EX | LOCK_NB), 0);
  const unique_fd second = open_lock_file(name, &why);
  ASSERT_TRUE(second.valid()) << why;
  EXPECT_NE(flock(second.get(), LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(errno, EWOULDBLOCK);
}

// Two processes exchanging with one unit over the command file as fast as
// they can: one reads the configuration, the other the array. Each checks
// every reply answers its own request, and the unit counts exactly the
// exchanges the two made: no buffer was written over another's.
struct tally {
  long good = 0;
  long bad = 0;
};

tally hammer(_kx7info info, int sub, std::chrono::seconds span) {
  tally t;
  const auto end = std::chrono::steady_clock::now() + span;
  while (std::chrono::steady_clock::now() < end) {
    std::memset(info.config_buff, 0, sizeof info.config_buff);
    std::memset(info.array_buff, 0, sizeof info.array_buff);
    const bool answered = read_buffers(&info, sub) == 0;
    const bool config = info.config_buff[cfg::SIGNATURE] == cfg::SIG0 &&
                        info.config_buff[cfg::SIGNATURE + 1] == cfg::SIG1;
    const bool array = info.array_buff[arr::ARRAY_TYPE] == 10 && info.array_buff[cfg::SIGNATURE] != cfg::SIG0;
    const bool right = sub == BUFF_CONFIG ? config && !array : array && !config;
    ++(answered && right && info.reply_header[hdr::ECHO_SUB] == sub ? t.good : t.bad);
  }
  return t;
}

pid_t start_hammer(const _kx7info &info, int sub, int out) {
  const pid_t pid = fork();
  if (pid == 0) {
    const tally t = hammer(info, sub, std::chrono::seconds(10));
    (void)!write(out, &t, sizeof t);
    _exit(0);
  }
  return pid;
}

TEST_F(ExchangeLock, TwoProcessesHammeringOneUnitNeverCrossReplies) {
  int pipes[2][2];
  ASSERT_EQ(pipe(pipes[0]), 0);
  ASSERT_EQ(pipe(pipes[1]), 0);
  const pid_t config_reader = start_hammer(info_, BUFF_CONFIG, pipes[0][1]);
  const pid_t array_reader = start_hammer(info_, BUFF_ARRAY, pipes[1][1]);
  ASSERT_GT(config_reader, 0);
  ASSERT_GT(array_reader, 0);
  tally got[2];
  for (int i = 0; i < 2; ++i) {
    close(pipes[i][1]);
    EXPECT_EQ(read(pipes[i][0], &got[i], sizeof got[i]), static_cast<ssize_t>(sizeof got[i]));
    close(pipes[i][0]);
  }
  for (pid_t pid : {config_reader, array_reader}) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::printf("configuration reads %ld good, %ld bad; array reads %ld good, %ld bad\n", got[0].good, got[0].bad,
              got[1].good, got[1].bad);
  EXPECT_EQ(got[0].bad, 0);
  EXPECT_EQ(got[1].bad, 0);
  EXPECT_GT(got[0].good, 0);
  EXPECT_GT(got[1].good, 0);
  EXPECT_EQ(received(), static_cast<uint64_t>(got[0].good + got[1].good));
  for (const auto &r : sim_.received()) EXPECT_EQ(r.outcome, "done") << r.index;
}

}  // namespace
}  // namespace kx7
