// The changes the monitor reports from one decoded state to the next: the
// syslog lines (cause first), the alert hook's events in the same order,
// and the list of changes that a mail held back by the hold-down gives.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "alert-hook.h"
#include "base/unique-fd.h"
#include "home.h"
#include "monitor-mail.h"
#include "scoped.h"
#include "state-events.h"
#include "text.h"
#include "unit_states.h"

namespace kx7::mon {
namespace {

using test::healthy_unit;
using test::not_identical;
using test::read_text_file;
using test::ScopedEnv;
using test::TempHome;
using test::with_channel;
using test::write_text_file;

// A syslog socket of the test's own: the monitor's datagrams, text only.
class SyslogSink {
 public:
  // The socket is non-blocking, so take() returns as soon as the queue is empty. strncpy copies at
  // most sizeof sun_path - 1 bytes, which keeps the zeroed last byte as the terminator. A failed
  // bind is reported with ADD_FAILURE, a non-fatal failure, and the test goes on running.
  explicit SyslogSink(const std::string &path) : path_(path), fd_(socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK, 0)) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    if (bind(fd_.get(), reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) ADD_FAILURE() << "bind " << path;
  }
  // The messages sent since the last call, without their header.
  std::vector<std::string> take() {
    std::vector<std::string> out;
    char buf[2048];
    for (;;) {
      const ssize_t n = recv(fd_.get(), buf, sizeof buf, 0);
      if (n <= 0) break;
      const std::string datagram(buf, static_cast<size_t>(n));
      const size_t colon = datagram.find("]: ");
      out.push_back(colon == std::string::npos ? datagram : datagram.substr(colon + 3));
    }
    return out;
  }
  const std::string &path() const { return path_; }

 private:
  std::string path_;
  unique_fd fd_;
};

// A hook that appends its event word to a file; the test waits for its runs.
class RecordingHook {
 public:
  // The script writes one line per run: the event word, then the channel and serial variables.
  // When the variables are empty, the line ends in two spaces, which is why mirror events are
  // expected as "mirror-restored  \n".
  explicit RecordingHook(const std::string &dir) : script_(dir + "/hook"), record_(dir + "/events") {
    write_text_file(script_, "#!/bin/sh\necho \"$1 $KX7_CHANNEL $KX7_SERIAL\" >> '" + record_ + "'\n");
    chmod(script_.c_str(), 0755);
  }
  const std::string &script() const { return script_; }
  std::string events() {
    // Polls reap_alert_hooks() every 10 ms while it returns nonzero, for at most 60 seconds, so
    // every hook started so far has run before the file is read.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (reap_alert_hooks() != 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const std::string text = read_text_file(record_);
    // The record is deleted after reading, so each call returns only the events that came after
    // the previous call.
    std::remove(record_.c_str());
    return text;
  }

 private:
  std::string script_;
  std::string record_;
};

class UnitReporter : public ::testing::Test {
 protected:
  // Members are built in declaration order. home_ comes first, so scratch() already exists when
  // the socket and the script are made. Both environment variables are set before reporter_ is
  // constructed and stay set until after it is destroyed.
  UnitReporter()
      : syslog_(home_.scratch() + "/syslog.sock"),
        hook_(home_.scratch()),
        socket_env_("KX7_SYSLOG_SOCKET", syslog_.path().c_str()),
        hook_env_("KX7MON_HOOK", hook_.script().c_str()) {
    // changes is shared outside the fixture. It is cleared on construction and again on
    // destruction so one test's list of changes never shows up in another test's mail.
    changes.clear();
  }
  ~UnitReporter() override { changes.clear(); }

  TempHome home_;
  SyslogSink syslog_;
  RecordingHook hook_;
  ScopedEnv socket_env_;
  ScopedEnv hook_env_;
  unit_reporter reporter_;
};

// Each step feeds one state to the same reporter and checks only the output since the previous
// step. Repeating a state produces nothing. A drive fault logs the drive line before the mirror
// line, and the hook runs in that same order.
TEST_F(UnitReporter, EachChangeOnceWithItsCauseFirst) {
  using lines = std::vector<std::string>;
  const struct {
    const char *name;
    unit_state state;
    lines syslog;
    const char *events;
  } steps[] = {
      {"healthy at the first check", healthy_unit(), {}, ""},
      {"drive 2 fails; the unit still says identical",
       with_channel(healthy_unit(), 2, channel_state::failed),
       {"channel 2 failed: Zentra ZS500-7K2, serial number ZS7K2B0049913", "channel 2 failed; mirror not intact"},
       "drive-failed 2 ZS7K2B0049913\nmirror-broken 2 ZS7K2B0049913\n"},
      {"the same state again", with_channel(healthy_unit(), 2, channel_state::failed), {}, ""},
      {"the drive is pulled", with_channel(healthy_unit(), 2, channel_state::absent),
       {"channel 2 absent: Zentra ZS500-7K2, serial number ZS7K2B0049913"}, "drive-absent 2 ZS7K2B0049913\n"},
      {"a new drive, not copied yet", not_identical(healthy_unit()),
       {"channel 2 working: Zentra ZS500-7K2, serial number ZS7K2B0049913"}, "drive-working 2 ZS7K2B0049913\n"},
      {"copied", healthy_unit(), {"mirror restored: DATA IS IDENTICAL"}, "mirror-restored  \n"},
      {"data not identical", not_identical(healthy_unit()), {"DATA NOT IDENTICAL; mirror not intact"},
       "mirror-broken  \n"},
  };
  for (const auto &step : steps) {
    SCOPED_TRACE(step.name);
    // The path given here is the one the unit-lost test later sees passed to its hook.
    reporter_.note(step.state, "/mnt/kx7");
    EXPECT_EQ(syslog_.take(), step.syslog);
    EXPECT_EQ(hook_.events(), step.events);
  }
  // The same lines in the application log.
  const std::string log = home_.app_log();
  // The application log holds the same message with a "KX7 Monitor: " prefix.
  EXPECT_NE(log.find("KX7 Monitor: channel 2 failed; mirror not intact\n"), std::string::npos) << log;
  // The mirror message never takes a ": " detail suffix in the log.
  EXPECT_EQ(log.find("mirror not intact: "), std::string::npos) << log;
}

// The first note is the baseline and lists nothing, so the three later notes give exactly three
// entries in order. The two states with a broken mirror each give their cause in parentheses.
TEST_F(UnitReporter, AMailAfterTheHoldDownListsTheReasonOfEachChange) {
  reporter_.note(healthy_unit(), "/mnt/kx7");
  reporter_.note(with_channel(healthy_unit(), 2, channel_state::failed), "/mnt/kx7");
  reporter_.note(healthy_unit(), "/mnt/kx7");
  reporter_.note(not_identical(healthy_unit()), "/mnt/kx7");
  // Waits for the hooks started by the notes, so none of them is still running when the test ends.
  hook_.events();
  const std::string text = changes.opening("Status of KX7 unit\n");
  const std::string list = "\nChanges since the last mail:\n";
  // 19 is the length of "Status of KX7 unit\n": 18 characters plus the newline. The change list
  // header follows right after it.
  ASSERT_EQ(text.substr(0, 19 + list.size()), "Status of KX7 unit\n" + list) << text;
  const char *expected[] = {"    Mirror not intact (channel 2 failed) at ", "    Mirror intact again at ",
                            "    Mirror not intact (DATA NOT IDENTICAL) at "};
  size_t at = 19 + list.size();
  for (const char *line : expected) {
    // Only each line's prefix is compared, because the time after "at " varies. at then moves to
    // the start of the next line.
    EXPECT_EQ(text.compare(at, std::strlen(line), line), 0) << text;
    at = text.find('\n', at) + 1;
  }
  // Landing exactly on the text's end proves that the mail holds no line after the three expected
  // ones.
  EXPECT_EQ(at, text.size()) << text;
}

// A broken state at the first check is logged and runs the hook for both the drive and the mirror.
// It adds no change, so opening() returns its argument unchanged.
TEST_F(UnitReporter, AFirstCheckReportsWhatIsBrokenButListsNoChange) {
  reporter_.note(with_channel(healthy_unit(), 1, channel_state::absent), "/mnt/kx7");
  EXPECT_EQ(syslog_.take(), (std::vector<std::string>{"channel 1 absent: HDX-500A SATA 7200, serial number HX5A07712394",
                                                      "channel 1 absent; mirror not intact"}));
  EXPECT_EQ(hook_.events(), "drive-absent 1 HX5A07712394\nmirror-broken 1 HX5A07712394\n");
  EXPECT_EQ(changes.opening("x\n"), "x\n");
}

TEST_F(UnitReporter, TheUnitLostAndBackRunTheHookWithTheUnitLastSeen) {
  const std::string record = home_.scratch() + "/unit-events";
  const std::string script = home_.scratch() + "/unit-hook";
  write_text_file(script, "#!/bin/sh\necho \"$KX7_EVENT|$KX7_UNIT_SERIAL|$KX7_UNIT_PATH|$KX7_MESSAGE\" >> '" +
                              record + "'\n");
  chmod(script.c_str(), 0755);
  // The inner ScopedEnv points the hook variable at this script in place of hook_'s, so hook_'s
  // record stays untouched.
  ScopedEnv hook("KX7MON_HOOK", script.c_str());
  reporter_.note(healthy_unit(), "/mnt/kx7");
  reporter_.lost("unable to read the KX7 unit's status; retrying every second");
  reporter_.back("the KX7 unit answers again");
  // hook_.events() is used here only for its wait on reap_alert_hooks(). The serial and the path
  // in the expected lines come from the healthy state noted before the unit was lost.
  hook_.events();  // waits for the runs
  EXPECT_EQ(read_text_file(record),
            "unit-lost|00A7C31E5B90D2F4|/mnt/kx7|unable to read the KX7 unit's status; retrying every second\n"
            "unit-back|00A7C31E5B90D2F4|/mnt/kx7|the KX7 unit answers again\n");
  EXPECT_EQ(syslog_.take(), (std::vector<std::string>{"unable to read the KX7 unit's status; retrying every second",
                                                      "the KX7 unit answers again"}));
}

}  // namespace
}  // namespace kx7::mon
