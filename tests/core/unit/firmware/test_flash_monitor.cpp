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

#include <fcntl.h>

#include "firmware/flash-monitor.h"
#include "base/clock.h"
#include "home.h"
#include "monitor_stand_ins.h"
#include "stand_ins.h"
#include "stub_path.h"
#include "text.h"

namespace kx7 {
namespace {

class MonitorStandIns : public ::testing::Test {
 protected:
  std::string record() const { return monitor_.record(); }
  std::string recorded() const { return monitor_.recorded(); }
  std::string recorded_after_start() const { return monitor_.recorded_after_start(); }

  test::TempHome home_;
  test::MonitorStandIns monitor_{home_};
  test::StandIns &stand_ins_ = monitor_.stand_ins();
};

using test::in_child;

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
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) {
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

// Where the service manager runs the monitor, it is stopped and started
// through the service, so it stays under it: never started on its own.
TEST_F(MonitorStandIns, TheServicesMonitorIsStoppedAndStartedThroughTheService) {
  monitor_.service_runs();
  {
    monitor_pause pause;
    EXPECT_EQ(recorded(), "systemctl stop kx7mon.service\npkill -9 kx7mon\n");
  }
  EXPECT_EQ(recorded(), "systemctl stop kx7mon.service\npkill -9 kx7mon\nsystemctl start kx7mon.service\n");

  // A program that ends on a signal meanwhile starts the service, not the monitor.
  for (int sig : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(sig);
    std::remove(record().c_str());
    const int status = in_child([sig] {
      monitor_pause pause;
      raise(sig);
      sleep_ms(5000);
    });
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(recorded_after_start(),
              "systemctl stop kx7mon.service\npkill -9 kx7mon\nsystemctl start --no-block kx7mon.service\n");
  }
  std::remove(record().c_str());
  const int status = in_child([] {
    monitor_pause pause;
    std::exit(0);
  });
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(recorded(), "systemctl stop kx7mon.service\npkill -9 kx7mon\nsystemctl start kx7mon.service\n");
}

// A service that will not stop is killed as any monitor; one that will not
// start again is said and logged.
TEST_F(MonitorStandIns, AServiceThatFailsIsSaid) {
  monitor_.service_runs(1);
  monitor_pause pause;
  EXPECT_EQ(recorded(), "systemctl stop kx7mon.service\npkill -9 kx7mon\n");
  std::string why;
  EXPECT_EQ(pause.resume(&why), -1);
  EXPECT_EQ(why, "Unable to start kx7mon.service: systemctl start kx7mon.service ended with status 1.");
  EXPECT_NE(home_.app_log().find("kx7mon: Unable to stop kx7mon.service: systemctl stop kx7mon.service ended "
                                 "with status 1.\n"), std::string::npos) << home_.app_log();
  EXPECT_NE(home_.app_log().find("kx7mon: " + why + "\n"), std::string::npos) << home_.app_log();
  EXPECT_EQ(recorded().find("\nstart\n"), std::string::npos) << "no monitor of its own";
}

// A monitor stand-in that writes down what it was started with: its
// standard streams, directory, blocked and ignored signals, session and
// open descriptors.
constexpr const char *PROBE =
    "PATH=/usr/bin:/bin\n"
    "streams=$(for fd in 0 1 2; do echo \"fd$fd $(readlink /proc/$$/fd/$fd)\"; done)\n"
    "{ echo \"$streams\"\n"
    "  echo \"cwd $(pwd)\"\n"
    // Read by the shell itself: a child reading it could catch the shell
    // with every signal blocked around its fork.
    "  while read -r key value; do case $key in SigBlk:|SigIgn:) echo \"$key $value\";; esac; done "
    "< /proc/$$/status\n"
    "  set -- $(cat /proc/$$/stat); echo \"session $6\"\n"
    "  for f in /proc/$$/fd/*; do readlink \"$f\"; done\n"
    "} > \"$PROBE_OUT.tmp\"; mv \"$PROBE_OUT.tmp\" \"$PROBE_OUT\"\n";

// Signals 1 to 31 in a SigBlk: or SigIgn: line of the probe (those from 32
// on belong to the C library, which keeps them as it likes).
unsigned long signal_set(const std::string &probe, const std::string &key) {
  const size_t at = probe.find(key + " ");
  if (at == std::string::npos) return ~0UL;
  return std::stoul(probe.substr(at + key.size() + 1, 16), nullptr, 16) & 0x7FFFFFFFUL;
}

// From exit or from a signal handler (whose mask blocks the terminating
// signals), out of a caller with a pipe for output, another directory, an
// ignored SIGHUP and a descriptor of its own: the monitor keeps none of it.
TEST_F(MonitorStandIns, StartedMonitorKeepsNothingOfTheCaller) {
  const std::string out = home_.path() + "/probe";
  const test::ScopedEnv probe_env("PROBE_OUT", out.c_str());
  stand_ins_.add("kx7mon", PROBE);
  const std::string marker = home_.path() + "/caller-file";
  for (bool by_signal : {false, true}) {
    SCOPED_TRACE(by_signal ? "signal" : "exit");
    std::remove(out.c_str());
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    const int status = in_child([&] {
      dup2(pipe_fds[1], STDOUT_FILENO);
      (void)!chdir(home_.path().c_str());
      signal(SIGHUP, SIG_IGN);
      (void)!open(marker.c_str(), O_WRONLY | O_CREAT, 0600);
      monitor_pause pause;
      if (by_signal) raise(SIGTERM);
      std::exit(0);
    });
    close(pipe_fds[1]);
    EXPECT_EQ(by_signal ? WTERMSIG(status) : WEXITSTATUS(status), by_signal ? SIGTERM : 0);
    for (int i = 0; i < 1000 && !test::read_text_file(out).size(); ++i) sleep_ms(10);
    const std::string probe = test::read_text_file(out);
    EXPECT_NE(probe.find("fd0 /dev/null\nfd1 /dev/null\nfd2 /dev/null\ncwd /\n"), std::string::npos) << probe;
    EXPECT_EQ(signal_set(probe, "SigBlk:"), 0u) << probe;
    EXPECT_EQ(signal_set(probe, "SigIgn:"), 0u) << probe;
    EXPECT_EQ(probe.find("session " + std::to_string(getsid(0)) + "\n"), std::string::npos) << probe;
    EXPECT_EQ(probe.find(marker), std::string::npos) << probe;
    char byte;
    EXPECT_EQ(read(pipe_fds[0], &byte, 1), 0) << "the caller's output is still open";
    close(pipe_fds[0]);
  }
}

// Cron's PATH lacks the installation's directories: the monitor is looked
// for on PATH, then in the link directory, then in the data directory's
// bin; when it is nowhere, that is said and logged, also from a signal.
TEST(MonitorPlaces, PathThenLinkDirectoryThenDataDirectory) {
  test::TempHome home;
  test::StandIns path_dir(home.path() + "/path-bin", test::StandIns::Path::only);
  const std::string record = home.path() + "/record";
  const std::string data_bin = home.data_dir() + "/bin";
  const std::string tell = "echo \"$0\" > '" + record + "'\n";
  test::StandIns link_dir(home.link_dir(), test::StandIns::Path::first);
  link_dir.add("kx7mon", tell);
  const test::ScopedEnv path_only("PATH", path_dir.dir().c_str());
  auto started_from = [&] {
    for (int i = 0; i < 1000 && test::read_text_file(record).empty(); ++i) sleep_ms(10);
    const std::string got = test::read_text_file(record);
    std::remove(record.c_str());
    return got;
  };
  EXPECT_EQ(kx7_mon_control(1), 0);
  EXPECT_EQ(started_from(), home.link_dir() + "/kx7mon\n");

  std::remove((home.link_dir() + "/kx7mon").c_str());
  test::StandIns data_dir(data_bin, test::StandIns::Path::first);
  data_dir.add("kx7mon", tell);
  const test::ScopedEnv still_path_only("PATH", path_dir.dir().c_str());
  EXPECT_EQ(kx7_mon_control(1), 0);
  EXPECT_EQ(started_from(), data_bin + "/kx7mon\n");

  std::remove((data_bin + "/kx7mon").c_str());
  const std::string said = "Unable to start kx7mon: it is not on PATH, in " + home.link_dir() + " or in " +
                           data_bin + ". Start it by hand.";
  std::string why;
  EXPECT_EQ(kx7_mon_control(1, &why), -1);
  EXPECT_EQ(why, said);
  EXPECT_NE(home.app_log().find("kx7mon: " + said + "\n"), std::string::npos) << home.app_log();

  path_dir.add("pkill", "");
  std::remove(home.app_log_path().c_str());
  const pid_t pid = fork();
  if (pid == 0) {
    monitor_pause pause;
    raise(SIGTERM);
    _exit(99);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
  EXPECT_NE(home.app_log().find("kx7mon: " + said + "\n"), std::string::npos) << home.app_log();
}

TEST_F(MonitorStandIns, PkillThatHangsIsNotWaitedForLong) {
  stand_ins_.add("pkill", "exec sleep 30\n");
  EXPECT_EQ(stop_monitor_and_wait(200), -1);
  EXPECT_NE(home_.app_log().find("pkill did not end in time"), std::string::npos);
}

// kx7_mon_control alone: the monitor started or killed by name, never
// leaving a child to the caller.
TEST(MonControl, StartsOrKillsMonitorWithoutLeavingAChild) {
  const struct {
    int start;
    const char *program, *args;
  } cases[] = {{1, "kx7mon", "0:\n"}, {0, "pkill", "2:-9 kx7mon\n"}};
  const test::TempHome home;  // nothing of the machine's installation is looked at
  for (const auto &c : cases) {
    test::StubPath stubs({"kx7mon", "pkill"});
    kx7_mon_control(c.start);
    EXPECT_TRUE(test::no_child_left()) << "a child of the caller is left to reap";
    ASSERT_TRUE(stubs.wait_ran(c.program)) << c.program;
    EXPECT_EQ(stubs.args(c.program), c.args);
  }
}

TEST(MonControl, MissingProgramIsHarmless) {
  const test::TempHome home;
  test::StubPath stubs({});
  EXPECT_EQ(kx7_mon_control(1), -1);
  kx7_mon_control(0);
  EXPECT_TRUE(test::no_child_left()) << "a child of the caller is left to reap";
}

}  // namespace
}  // namespace kx7
