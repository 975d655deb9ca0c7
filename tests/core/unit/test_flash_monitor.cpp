// Stopping the monitor around an upgrade and starting it again in every
// outcome, through stand-ins for pkill and kx7mon first on PATH.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "flash-monitor.h"
#include "general-functions.h"
#include "hex_files.h"
#include "scoped.h"

namespace kx7 {
namespace {

using test::ScopedEnv;
using test::TempDir;

class MonitorStandIns : public ::testing::Test {
 protected:
  MonitorStandIns() {
    mkdir(bin().c_str(), 0755);
    mkdir((dir_.path() / ".orvanekx7").c_str(), 0755);
    mkdir((dir_.path() / ".orvanekx7/logs").c_str(), 0755);
    // pkill takes a while, so a caller that does not wait for it would go on
    // before its line is written.
    stand_in("pkill", "sleep 0.3\necho \"pkill $*\" >> '" + record() + "'\n");
    stand_in("kx7mon", "echo start >> '" + record() + "'\n");
  }
  std::string bin() const { return (dir_.path() / "bin").string(); }
  std::string record() const { return (dir_.path() / "record").string(); }
  void stand_in(const std::string &name, const std::string &body) {
    const std::string path = bin() + "/" + name;
    test::write_text_file(path, "#!/bin/sh\n" + body);
    chmod(path.c_str(), 0755);
  }
  std::string recorded() const {
    std::ifstream in(record());
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The monitor is started by a detached child: wait (bounded) for its line.
  std::string recorded_after_start() const {
    for (int i = 0; i < 1000 && recorded().find("start") == std::string::npos; ++i) sleep_ms(10);
    return recorded();
  }
  // Runs body in a child process; its wait status.
  template <typename F>
  int in_child(F body) {
    const pid_t pid = fork();
    if (pid == 0) {
      body();
      _exit(99);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
  }

  TempDir dir_;
  ScopedEnv home_{"HOME", dir_.path().c_str()};
  ScopedEnv path_{"PATH", (bin() + ":" + std::getenv("PATH")).c_str()};
};

TEST_F(MonitorStandIns, StoppedBeforeTheUpgradeGoesOnAndStartedAfter) {
  monitor_pause pause;
  EXPECT_EQ(recorded(), "pkill -9 kx7mon\n");  // pkill had ended before the pause returned
  pause.resume();
  EXPECT_EQ(recorded_after_start(), "pkill -9 kx7mon\nstart\n");
}

TEST_F(MonitorStandIns, LeavingTheScopeStartsIt) {
  { monitor_pause pause; }
  EXPECT_EQ(recorded_after_start(), "pkill -9 kx7mon\nstart\n");
}

TEST_F(MonitorStandIns, ExitWhileStoppedStartsIt) {
  const int status = in_child([] {
    monitor_pause pause;
    std::exit(0);  // what Ctrl-C at a prompt does
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(recorded_after_start(), "pkill -9 kx7mon\nstart\n");
}

TEST_F(MonitorStandIns, TerminatingSignalWhileStoppedStartsItThenEnds) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    std::remove(record().c_str());
    const int status = in_child([sig] {
      monitor_pause pause;
      raise(sig);
      sleep_ms(5000);
    });
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), sig);
    EXPECT_EQ(recorded_after_start(), "pkill -9 kx7mon\nstart\n");
  }
}

TEST_F(MonitorStandIns, SignalAfterResumeIsTheProgramsOwn) {
  const int status = in_child([] {
    monitor_pause pause;
    pause.resume();
    raise(SIGTERM);
    sleep_ms(5000);
  });
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  recorded_after_start();
  sleep_ms(300);  // room for a second start, which must not come
  EXPECT_EQ(recorded(), "pkill -9 kx7mon\nstart\n");
}

TEST_F(MonitorStandIns, PkillThatHangsIsNotWaitedForLong) {
  stand_in("pkill", "exec sleep 30\n");
  EXPECT_EQ(stop_monitor_and_wait(200), -1);
  std::ifstream log(dir_.path() / ".orvanekx7/logs/kx7_application.log");
  std::stringstream text;
  text << log.rdbuf();
  EXPECT_NE(text.str().find("pkill did not end in time"), std::string::npos);
}

}  // namespace
}  // namespace kx7
