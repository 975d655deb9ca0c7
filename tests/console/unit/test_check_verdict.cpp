// --check's verdict on a decoded unit: which rule wins when several hold,
// and the line and performance data it prints.
#include <gtest/gtest.h>

#include "check-cmd.h"

namespace kx7::console {
namespace {

unit_state healthy() {
  unit_state s;
  s.mirror_mode = true;
  s.data_identical = true;
  s.mirror_status = "DATA IS IDENTICAL";
  for (int n = 1; n <= CHANNELS; ++n) {
    s.channels[n - 1].number = n;
    s.channels[n - 1].state = channel_state::ok;
  }
  return s;
}

struct verdict_case {
  const char *name;
  void (*change)(unit_state &);
  int status;
  const char *line;
};

// Each row layers the conditions a lower rule would judge under the one that must win.
const verdict_case cases[] = {
    {"healthy", [](unit_state &) {}, CHECK_OK,
     "KX7 OK - mirror DATA IS IDENTICAL, both drives ok | copy_percent=0%;;;0;100 ch1_errors=0 ch2_errors=0"},
    {"errors counted", [](unit_state &s) { s.channels[1].error_count = 3; }, CHECK_WARNING,
     "KX7 WARNING - mirror DATA IS IDENTICAL, channel 2 error count 3 | copy_percent=0%;;;0;100 ch1_errors=0 "
     "ch2_errors=3"},
    {"not identical beats errors",
     [](unit_state &s) {
       s.data_identical = false;
       s.mirror_status = "DATA NOT IDENTICAL";
       s.channels[0].error_count = 1;
     },
     CHECK_CRITICAL, "KX7 CRITICAL - mirror DATA NOT IDENTICAL | copy_percent=0%;;;0;100 ch1_errors=1 ch2_errors=0"},
    {"not in mirror mode",
     [](unit_state &s) {
       s.mirror_mode = false;
       s.mirror_status = "NOT IN MIRROR MODE";
     },
     CHECK_CRITICAL, "KX7 CRITICAL - mirror NOT IN MIRROR MODE | copy_percent=0%;;;0;100 ch1_errors=0 ch2_errors=0"},
    {"a running copy beats a mirror not identical",
     [](unit_state &s) {
       s.data_identical = false;
       s.copy_running = true;
       s.copy_percent = 42;
     },
     CHECK_WARNING,
     "KX7 WARNING - mirror copy running, 42% done | copy_percent=42%;;;0;100 ch1_errors=0 ch2_errors=0"},
    {"a pending copy",
     [](unit_state &s) {
       s.mirror_mode = false;
       s.copy_pending = true;
     },
     CHECK_WARNING, "KX7 WARNING - mirror copy pending | copy_percent=0%;;;0;100 ch1_errors=0 ch2_errors=0"},
    {"a failed drive beats a running copy",
     [](unit_state &s) {
       s.copy_running = true;
       s.channels[1].state = channel_state::failed;
     },
     CHECK_CRITICAL, "KX7 CRITICAL - channel 2 failed | copy_percent=0%;;;0;100 ch1_errors=0 ch2_errors=0"},
    {"both drives missing",
     [](unit_state &s) {
       s.channels[0].state = channel_state::absent;
       s.channels[1].state = channel_state::failed;
       s.channels[1].error_count = 255;
     },
     CHECK_CRITICAL,
     "KX7 CRITICAL - channel 1 absent, channel 2 failed | copy_percent=0%;;;0;100 ch1_errors=0 ch2_errors=255"},
};

TEST(CheckVerdict, FirstRuleThatHoldsWins) {
  for (const verdict_case &c : cases) {
    SCOPED_TRACE(c.name);
    unit_state s = healthy();
    c.change(s);
    const check_result r = evaluate_check(s);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.line, c.line);
  }
}

}  // namespace
}  // namespace kx7::console
