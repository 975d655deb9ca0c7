// The administrator's alert hook: where it is named, what it is given, and
// that neither a hook that hangs nor one that fails holds up the monitor.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "alert-hook.h"
#include "home.h"
#include "scoped.h"
#include "text.h"

namespace kx7::mon {
namespace {

using test::count_of;
using test::read_text_file;
using test::ScopedEnv;
using test::TempHome;
using test::write_text_file;

// Writes a /bin/sh script into the home's scratch directory and gives it a mode. The default 0755
// is executable and not writable by others, which load_hook_setting accepts.
std::string script(const TempHome &home, const std::string &name, const std::string &body, int mode = 0755) {
  const std::string path = home.scratch() + "/" + name;
  write_text_file(path, "#!/bin/sh\n" + body);
  chmod(path.c_str(), mode);
  return path;
}

// Polls the condition every 10 ms until it holds. It gives up and returns false once the deadline
// passes, so a stuck hook fails the test instead of hanging it.
bool eventually(const std::function<bool()> &holds, int seconds = 60) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!holds()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// reap_alert_hooks returns how many hook runs are not yet done, counting those still waiting their
// turn. Here it is polled until it reaches zero.
bool all_reaped() {
  return eventually([] { return reap_alert_hooks() == 0; });
}

// A process that is gone, or a zombie nobody has reaped yet.
bool process_gone(const std::string &pid_text) {
  // Empty text is taken as the process being gone.
  const std::string stat = read_text_file("/proc/" + pid_text + "/stat");
  if (stat.empty()) return true;
  // The command name in parentheses may itself hold ')' or spaces, so the last ')' is used. The
  // state letter sits two characters after it, and "Z" means a zombie.
  const size_t paren = stat.rfind(')');
  return paren != std::string::npos && stat.compare(paren + 2, 1, "Z") == 0;
}

// Drops the newline and spaces that echo leaves, so the pid text can be used in a /proc path.
std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

// The event most tests send. Its fields come back to the hook as KX7_* variables in
// RunsWithTheEventInItsEnvironment.
hook_event drive_failed() {
  hook_event e;
  e.event = "drive-failed";
  e.channel = 2;
  e.serial = "ZS7K2B0049913";
  e.model = "Zentra ZS500-7K2";
  e.unit_serial = "00A7C31E5B90D2F4";
  e.unit_path = "/mnt/kx7";
  e.message = "channel 2 failed: Zentra ZS500-7K2, serial number ZS7K2B0049913";
  return e;
}

// Comment lines are ignored, spaces around '=' and a trailing "\r " are trimmed, and unrelated
// keys such as SMTP_USER are passed over. Empty text gives no hook with DEFAULT_HOOK_SECONDS.
// Zero, 3601 and a word are refused as seconds.
TEST(HookSetting, TheFilesLines) {
  const struct {
    const char *text;
    bool ok;
    const char *path;
    double seconds;
  } cases[] = {
      {"", true, "", DEFAULT_HOOK_SECONDS},
      {"# ALERT_HOOK=/bin/false\nALERT_HOOK = /usr/local/sbin/kx7-alert \r\n", true, "/usr/local/sbin/kx7-alert",
       DEFAULT_HOOK_SECONDS},
      {"ALERT_HOOK=/a\nALERT_HOOK_SECONDS=2.5\nSMTP_USER=x\n", true, "/a", 2.5},
      {"ALERT_HOOK_SECONDS=0\n", false, "", 0},
      {"ALERT_HOOK_SECONDS=3601\n", false, "", 0},
      {"ALERT_HOOK_SECONDS=ten\n", false, "", 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    hook_setting s;
    std::string why;
    EXPECT_EQ(parse_hook_setting(c.text, &s, &why), c.ok) << why;
    // On a refusal only the reason is checked; whatever `s` holds is not compared.
    if (!c.ok) {
      EXPECT_NE(why.find("ALERT_HOOK_SECONDS must be a number of seconds"), std::string::npos) << why;
      continue;
    }
    EXPECT_EQ(s.path, c.path);
    EXPECT_DOUBLE_EQ(s.seconds, c.seconds);
  }
}

// load_hook_setting reads kx7mon-settings in the data directory and the KX7MON_HOOK and
// KX7MON_HOOK_SECONDS variables. Both variables are cleared first, so values from the test's own
// environment cannot decide the outcome.
TEST(HookSetting, TheEnvironmentWinsAndOnlyASafeProgramIsRun) {
  TempHome home;
  ScopedEnv hook_env("KX7MON_HOOK", nullptr);
  ScopedEnv seconds_env("KX7MON_HOOK_SECONDS", nullptr);
  const std::string settings = home.data_dir() + "/kx7mon-settings";
  const std::string from_file = script(home, "from-file", "exit 0\n");
  const std::string from_env = script(home, "from-env", "exit 0\n");
  hook_setting s;
  std::string why;
  ASSERT_TRUE(load_hook_setting(&s, &why)) << why;  // no file, no variable: no hook
  EXPECT_EQ(s.path, "");

  // The settings file gets mode 0644: writable only by its owner.
  write_text_file(settings, "ALERT_HOOK=" + from_file + "\nALERT_HOOK_SECONDS=5\n");
  chmod(settings.c_str(), 0644);
  ASSERT_TRUE(load_hook_setting(&s, &why)) << why;
  EXPECT_EQ(s.path, from_file);
  EXPECT_DOUBLE_EQ(s.seconds, 5);
  {
    ScopedEnv env_hook("KX7MON_HOOK", from_env.c_str());
    ScopedEnv env_seconds("KX7MON_HOOK_SECONDS", "7");
    ASSERT_TRUE(load_hook_setting(&s, &why)) << why;
    EXPECT_EQ(s.path, from_env);
    EXPECT_DOUBLE_EQ(s.seconds, 7);
  }

  // The refusal reports the mode in octal. Putting 0644 back afterwards means the cases below fail
  // only because of the hook they name.
  chmod(settings.c_str(), 0666);  // anyone could name the program root runs
  EXPECT_FALSE(load_hook_setting(&s, &why));
  EXPECT_NE(why.find("may be changed by other users (mode 0666)"), std::string::npos) << why;
  chmod(settings.c_str(), 0644);

  const std::string open_script = script(home, "open", "exit 0\n", 0777);
  const std::string plain_file = script(home, "plain", "exit 0\n", 0644);
  // Each refused hook is named through the environment, which wins over the valid file. Only the
  // checks on the program itself can then refuse it.
  const struct {
    std::string hook;
    const char *why;
  } refused[] = {
      {"relative/hook", "is not an absolute path"},
      {home.scratch() + "/missing", "No such file or directory"},
      {home.scratch(), "is not a regular file"},
      {plain_file, "is not executable"},
      {open_script, "may be changed by other users (mode 0777)"},
  };
  for (const auto &r : refused) {
    SCOPED_TRACE(r.hook);
    ScopedEnv env_hook("KX7MON_HOOK", r.hook.c_str());
    EXPECT_FALSE(load_hook_setting(&s, &why));
    EXPECT_NE(why.find(r.why), std::string::npos) << why;
  }
}

// The hook gets the event name as $1 and the event's fields as KX7_* variables, and it keeps
// variables it inherits, such as KX7_TEST_MARK. Its standard input gives nothing: the failed read
// adds "stdin=empty". The script writes to a ".new" file and renames it, so `out` only ever holds
// the whole result.
TEST(AlertHook, RunsWithTheEventInItsEnvironment) {
  TempHome home;
  const std::string out = home.scratch() + "/env";
  ScopedEnv mark("KX7_TEST_MARK", "inherited");
  ScopedEnv stale("KX7_CHANNEL", "99");  // the monitor's own environment never leaks into the event
  hook_setting s;
  s.path = script(home, "hook",
                  "{ echo \"arg=$1\"; env | grep -E '^KX7_(EVENT|CHANNEL|SERIAL|MODEL|UNIT_SERIAL|UNIT_PATH|MESSAGE|TEST_MARK)=' "
                  "| sort; } > '" + out + ".new'\n"
                  "read line || echo 'stdin=empty' >> '" + out + ".new'\n"
                  "mv '" + out + ".new' '" + out + "'\n");
  ASSERT_TRUE(start_alert_hook(s, {drive_failed()}));
  // The script has finished once every run is reaped, so its output is complete before it is read.
  ASSERT_TRUE(all_reaped());
  // The variables were sorted by the script, so this order is fixed.
  EXPECT_EQ(read_text_file(out),
            "arg=drive-failed\n"
            "KX7_CHANNEL=2\n"
            "KX7_EVENT=drive-failed\n"
            "KX7_MESSAGE=channel 2 failed: Zentra ZS500-7K2, serial number ZS7K2B0049913\n"
            "KX7_MODEL=Zentra ZS500-7K2\n"
            "KX7_SERIAL=ZS7K2B0049913\n"
            "KX7_TEST_MARK=inherited\n"
            "KX7_UNIT_PATH=/mnt/kx7\n"
            "KX7_UNIT_SERIAL=00A7C31E5B90D2F4\n"
            "stdin=empty\n");
  EXPECT_EQ(home.app_log(), "");  // a hook that succeeds is not logged
}

TEST(AlertHook, TheMonitorNeverWaitsForIt) {
  TempHome home;
  const std::string gate = home.scratch() + "/gate";
  ASSERT_EQ(mkfifo(gate.c_str(), 0600), 0);
  hook_setting s;
  // The hook marks that it has started, then blocks reading the FIFO.
  s.path = script(home, "hook", "echo started > '" + home.scratch() + "/started'\nread x < '" + gate + "'\n");
  s.seconds = 300;
  // The hook blocks until the test writes to the FIFO: were the call to
  // wait for it, it would never return.
  ASSERT_TRUE(start_alert_hook(s, {drive_failed()}));
  ASSERT_TRUE(eventually([&] { return !read_text_file(home.scratch() + "/started").empty(); }));
  // While the hook is blocked, one run is still counted and the call returns at once.
  EXPECT_EQ(reap_alert_hooks(), 1u);
  // Opening the FIFO for writing waits for the hook to open it for reading, so whichever gets
  // there first, the hook's read ends.
  write_text_file(gate, "go\n");
  EXPECT_TRUE(all_reaped());
}

// With a limit of 1 second, the script records its own pid, starts a background sleep, records
// that pid and waits. Both processes must end, not only the hook itself.
TEST(AlertHook, AHookThatHangsIsStoppedWithWhatItStarted) {
  TempHome home;
  const std::string dir = home.scratch();
  hook_setting s;
  s.path = script(home, "hook",
                  "echo $$ > '" + dir + "/hook.pid'\n"
                  "sleep 300 &\n"
                  "echo $! > '" + dir + "/child.pid'\n"
                  "echo still waiting\n"
                  "wait\n");
  s.seconds = 1;
  ASSERT_TRUE(start_alert_hook(s, {drive_failed()}));
  ASSERT_TRUE(all_reaped());
  const std::string hook_pid = trimmed(read_text_file(dir + "/hook.pid"));
  const std::string child_pid = trimmed(read_text_file(dir + "/child.pid"));
  ASSERT_FALSE(hook_pid.empty());
  ASSERT_FALSE(child_pid.empty());
  // A zombie counts as gone: it no longer runs, even if nothing has reaped it yet.
  EXPECT_TRUE(eventually([&] { return process_gone(hook_pid) && process_gone(child_pid); }));
  // The log line gives the limit and the last thing the hook printed ("still waiting").
  EXPECT_EQ(count_of(home.app_log(), "KX7 Monitor: alert hook " + s.path +
                                         " for drive-failed stopped: it did not end within 1 seconds: still waiting"),
            1)
      << home.app_log();
}

// A non-zero exit is logged with its status and what the hook wrote to standard error. A signal is
// logged by number and name. An interpreter that cannot be found is logged with status 127 and the
// system's error text.
TEST(AlertHook, AFailureIsLoggedWithWhatTheHookSaid) {
  TempHome home;
  const struct {
    const char *name;
    const char *body;
    const char *logged;
  } cases[] = {
      {"exit", "echo 'posting to the pager' \necho 'pager unreachable' >&2\nexit 3\n",
       " for drive-failed failed with exit status 3: pager unreachable"},
      {"signal", "kill -TERM $$\n", " for drive-failed ended by signal 15 (Terminated)"},
      {"interpreter", "", " for drive-failed failed with exit status 127: cannot run it: No such file or directory"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    hook_setting s;
    s.path = script(home, c.name, c.body);
    // For this case the script is rewritten with a shebang naming an interpreter that does not
    // exist; it keeps the executable mode script() set.
    if (std::string(c.name) == "interpreter") write_text_file(s.path, "#!/nonexistent/sh\nexit 0\n");
    ASSERT_TRUE(start_alert_hook(s, {drive_failed()}));
    ASSERT_TRUE(all_reaped());
    // All the cases share one home, so the app log builds up across them; a count of 1 means each
    // message is logged once and only once.
    EXPECT_EQ(count_of(home.app_log(), "KX7 Monitor: alert hook " + s.path + c.logged + "\n"), 1) << home.app_log();
  }
}

// Events given in one call run one after another, in the order given.
TEST(AlertHook, EventsOfOneCheckRunInTurn) {
  TempHome home;
  const std::string out = home.scratch() + "/order";
  hook_setting s;
  // The first run is the slower one: run together, the second would land first.
  s.path = script(home, "hook", "[ \"$1\" = drive-failed ] && sleep 0.3\necho \"$1\" >> '" + out + "'\n");
  hook_event broken = drive_failed();
  broken.event = "mirror-broken";
  ASSERT_TRUE(start_alert_hook(s, {drive_failed(), broken}));
  ASSERT_TRUE(all_reaped());
  EXPECT_EQ(read_text_file(out), "drive-failed\nmirror-broken\n");
}

// While one run is in progress, later calls queue their events and return true, up to
// MAX_WAITING_HOOK_EVENTS. The log message shows that bound as 32.
TEST(AlertHook, ChangesThatComeWhileItRunsWaitTheirTurnUpToABound) {
  TempHome home;
  const std::string dir = home.scratch();
  const std::string gate = dir + "/gate";
  ASSERT_EQ(mkfifo(gate.c_str(), 0600), 0);
  hook_setting s;
  // The first run waits for the test; the others only say which they are.
  s.path = script(home, "hook",
                  "if [ ! -e '" + dir + "/first' ]; then touch '" + dir + "/first'; read x < '" + gate + "'; fi\n"
                  "echo \"$1\" >> '" + dir + "/order'\n");
  s.seconds = 300;
  auto numbered = [](size_t n) {
    hook_event e = drive_failed();
    e.event = "change-" + std::to_string(n);
    return e;
  };
  ASSERT_TRUE(start_alert_hook(s, {numbered(0)}));
  // The queueing starts only once the first run has reached its blocking read, so every later
  // change is sure to find a run in progress.
  ASSERT_TRUE(eventually([&] { return access((dir + "/first").c_str(), F_OK) == 0; }));
  std::string expected = "change-0\n";
  for (size_t n = 1; n <= MAX_WAITING_HOOK_EVENTS; ++n) {
    EXPECT_TRUE(start_alert_hook(s, {numbered(n)}));
    expected += "change-" + std::to_string(n) + "\n";
  }
  // One run in progress plus every waiting change.
  EXPECT_EQ(reap_alert_hooks(), 1 + MAX_WAITING_HOOK_EVENTS);
  // Past the bound, calls return false and their changes are dropped.
  EXPECT_FALSE(start_alert_hook(s, {numbered(100)}));
  EXPECT_FALSE(start_alert_hook(s, {numbered(101)}));
  // Two dropped changes give a single log line, not one line each.
  EXPECT_EQ(count_of(home.app_log(), "still running with 32 changes waiting for it; later changes are not run"), 1)
      << home.app_log();
  write_text_file(gate, "go\n");
  ASSERT_TRUE(all_reaped());
  EXPECT_EQ(read_text_file(dir + "/order"), expected);  // in their order, none twice, none past the bound
  EXPECT_FALSE(start_alert_hook(s, {}));                 // nothing to run
}

TEST(AlertHook, TheMonitorsLockIsNotHeldByAHook) {
  TempHome home;
  const std::string lock = home.data_dir() + "/kx7mon.lock";
  // Stands in for the running monitor by holding an exclusive flock on kx7mon.lock.
  int held = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
  const std::string gate = home.scratch() + "/gate";
  ASSERT_EQ(mkfifo(gate.c_str(), 0600), 0);
  hook_setting s;
  const std::string started = home.scratch() + "/started";
  s.path = script(home, "hook", "echo started > '" + started + "'\nread x < '" + gate + "'\n");
  s.seconds = 300;
  ASSERT_TRUE(start_alert_hook(s, {drive_failed()}));
  ASSERT_TRUE(eventually([&] { return !read_text_file(started).empty(); }));
  // A flock belongs to the open file, so a hook holding a copy of this descriptor would keep the
  // lock after this close, and the next lock attempt would fail.
  close(held);  // the monitor ends while its hook still runs
  const int next = open(lock.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(next, 0);
  EXPECT_EQ(flock(next, LOCK_EX | LOCK_NB), 0);  // the next monitor gets the lock
  close(next);
  write_text_file(gate, "go\n");
  EXPECT_TRUE(all_reaped());
}

}  // namespace
}  // namespace kx7::mon
