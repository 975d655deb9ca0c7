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

#include "firmware/flash-monitor.h"
#include "base/clock.h"
#include "home.h"
#include "stand_ins.h"
#include "text.h"

namespace kx7 {
namespace {

class MonitorStandIns : public ::testing::Test {
 protected:
  MonitorStandIns() {
    // pkill takes a while, so a caller that does not wait for it would go on
    // before its line is written.
    stand_ins_.add("pkill", "sleep 0.3\necho \"pkill $*\" >> '" + record() + "'\n");
    stand_ins_.add("kx7mon", "echo start >> '" + record() + "'\n");
  }
  std::string record() const { return home_.path() + "/record"; }
  std::string recorded() const { return test::read_text_file(record()); }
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

  test::TempHome home_;
  test::StandIns stand_ins_{home_.path() + "/bin"};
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
  stand_ins_.add("pkill", "exec sleep 30\n");
  EXPECT_EQ(stop_monitor_and_wait(200), -1);
  EXPECT_NE(home_.app_log().find("pkill did not end in time"), std::string::npos);
}

}  // namespace
}  // namespace kx7
