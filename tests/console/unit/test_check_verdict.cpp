// --check's verdict on a decoded unit, fed as a literal state: which rule
// wins when several hold, the error counters against the thresholds, and
// the line and performance data it prints.
#include <gtest/gtest.h>

#include "check-cmd.h"

namespace kx7::console {
namespace {

// The baseline every case starts from: mirror mode, data identical, each channel numbered
// 1..CHANNELS and ok, counters and percents left at their defaults, so a case changes only what it
// tests.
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

// change edits the healthy state; status and line are the exact verdict and text evaluate_check
// must return.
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
       // The not-identical mirror is critical and must hide the counted error, which alone would
       // only warn; ch1_errors=1 still shows in the performance data.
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
       // mirror_status keeps its healthy word; the line shows only the copy and its percent, and
       // the same percent fills copy_percent.
       s.data_identical = false;
       s.copy_running = true;
       s.copy_percent = 42;
     },
     CHECK_WARNING,
     "KX7 WARNING - mirror copy running, 42% done | copy_percent=42%;;;0;100 ch1_errors=0 ch2_errors=0"},
    {"a pending copy",
     [](unit_state &s) {
       // Leaving mirror mode alone would be critical, yet a pending copy takes precedence and
       // warns.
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
       // Both channels are named in channel order, comma separated; the 255 counter shows only in
       // the performance data, since the drives decide the line.
       s.channels[0].state = channel_state::absent;
       s.channels[1].state = channel_state::failed;
       s.channels[1].error_count = 255;
     },
     CHECK_CRITICAL,
     "KX7 CRITICAL - channel 1 absent, channel 2 failed | copy_percent=0%;;;0;100 ch1_errors=0 ch2_errors=255"},
    // A paused copy is named, with the share it holds, whatever the mirror bytes say.
    {"a paused copy",
     [](unit_state &s) {
       // The paused percent, not copy_percent, is what both the line and copy_percent=40% report.
       s.data_identical = false;
       s.mirror_status = "DATA NOT IDENTICAL";
       s.copy_paused = true;
       s.paused_percent = 40;
     },
     CHECK_WARNING, "KX7 WARNING - mirror copy paused, 40% done | copy_percent=40%;;;0;100 ch1_errors=0 ch2_errors=0"},
    {"a failed drive beats a paused copy",
     [](unit_state &s) {
       s.copy_paused = true;
       s.channels[0].state = channel_state::failed;
     },
     CHECK_CRITICAL, "KX7 CRITICAL - channel 1 failed | copy_percent=0%;;;0;100 ch1_errors=0 ch2_errors=0"},
    // Statuses that report a fault, or have no word, under mirror bytes that say identical.
    {"a copy ended with an error",
     [](unit_state &s) {
       // The status word follows the mirror text; a fault kind warns even though the mirror says
       // identical.
       s.array_status_code = 3;
       s.array_status = "REBUILD COMPLETED WITH ERROR";
       s.status_kind = array_status_kind::fault;
     },
     CHECK_WARNING,
     "KX7 WARNING - mirror DATA IS IDENTICAL, array status REBUILD COMPLETED WITH ERROR | "
     "copy_percent=0%;;;0;100 ch1_errors=0 ch2_errors=0"},
    {"a status without a word",
     [](unit_state &s) {
       // With no word, the line falls back to the numeric code followed by "unknown".
       s.array_status_code = 255;
       s.array_status = "";
       s.status_kind = array_status_kind::unknown;
     },
     CHECK_WARNING,
     "KX7 WARNING - mirror DATA IS IDENTICAL, array status 255 unknown | copy_percent=0%;;;0;100 ch1_errors=0 "
     "ch2_errors=0"},
    {"a broken mirror beats a faulty status",
     [](unit_state &s) {
       // The critical mirror verdict leaves the faulty status out of the line entirely.
       s.data_identical = false;
       s.mirror_status = "DATA NOT IDENTICAL";
       s.array_status_code = 8;
       s.status_kind = array_status_kind::fault;
     },
     CHECK_CRITICAL, "KX7 CRITICAL - mirror DATA NOT IDENTICAL | copy_percent=0%;;;0;100 ch1_errors=0 ch2_errors=0"},
    {"a faulty status and counted errors",
     [](unit_state &s) {
       // Status and counter both appear, status first, and together still only warn.
       s.array_status_code = 8;
       s.array_status = "DRIVE FAILED DURING REBUILD";
       s.status_kind = array_status_kind::fault;
       s.channels[0].error_count = 2;
     },
     CHECK_WARNING,
     "KX7 WARNING - mirror DATA IS IDENTICAL, array status DRIVE FAILED DURING REBUILD, channel 1 error count 2 | "
     "copy_percent=0%;;;0;100 ch1_errors=2 ch2_errors=0"},
};

// Each row starts from a fresh healthy state, so no change leaks into the next.
TEST(CheckVerdict, FirstRuleThatHoldsWins) {
  for (const verdict_case &c : cases) {
    SCOPED_TRACE(c.name);
    unit_state s = healthy();
    c.change(s);
    // Without thresholds the counters appear bare, e.g. ch1_errors=3, and any nonzero counter
    // warns.
    const check_result r = evaluate_check(s);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.line, c.line);
  }
}

// The error counters against -w and -c: the thresholds in force show in
// the performance data; a counter's verdict raises the state's, never
// lowers it.
struct threshold_case {
  const char *name;
  // The text goes through parse_check_range and reappears verbatim in each counter's performance
  // data.
  const char *warning;   // nullptr: not given
  const char *critical;
  int ch1, ch2;          // the counters
  bool copy_running;
  int status;
  const char *line;
};

// "5" means 0..5 and "10" means 0..10, so 5 is silent, 6 warns and 11 is critical; with 5 and 10,
// channel 2 is inside the critical range but past the warning, so only it is named and the verdict
// is WARNING.
const threshold_case threshold_cases[] = {
    {"below both", "5", "10", 3, 0, false, CHECK_OK,
     "KX7 OK - mirror DATA IS IDENTICAL, both drives ok | copy_percent=0%;;;0;100 ch1_errors=3;5;10 "
     "ch2_errors=0;5;10"},
    {"past the warning", "5", "10", 6, 0, false, CHECK_WARNING,
     "KX7 WARNING - mirror DATA IS IDENTICAL, channel 1 error count 6 | copy_percent=0%;;;0;100 "
     "ch1_errors=6;5;10 ch2_errors=0;5;10"},
    {"past the critical, both named", "5", "10", 6, 11, false, CHECK_CRITICAL,
     "KX7 CRITICAL - mirror DATA IS IDENTICAL, channel 1 error count 6; channel 2 error count 11 | "
     "copy_percent=0%;;;0;100 ch1_errors=6;5;10 ch2_errors=11;5;10"},
    {"the ends are inside", "5", "10", 5, 10, false, CHECK_WARNING,
     "KX7 WARNING - mirror DATA IS IDENTICAL, channel 2 error count 10 | copy_percent=0%;;;0;100 "
     "ch1_errors=5;5;10 ch2_errors=10;5;10"},
    {"only -c: the warning stays at 0", nullptr, "10", 1, 0, false, CHECK_WARNING,
     "KX7 WARNING - mirror DATA IS IDENTICAL, channel 1 error count 1 | copy_percent=0%;;;0;100 "
     "ch1_errors=1;0;10 ch2_errors=0;0;10"},
    {"~: never warns", "~:", nullptr, 1000, 0, false, CHECK_OK,
     "KX7 OK - mirror DATA IS IDENTICAL, both drives ok | copy_percent=0%;;;0;100 ch1_errors=1000;~:; "
     "ch2_errors=0;~:;"},
    {"@ alerts inside", "@1:3", nullptr, 2, 4, false, CHECK_WARNING,
     "KX7 WARNING - mirror DATA IS IDENTICAL, channel 1 error count 2 | copy_percent=0%;;;0;100 "
     "ch1_errors=2;@1:3; ch2_errors=4;@1:3;"},
    {"a critical counter raises a running copy", "5", "10", 0, 20, true, CHECK_CRITICAL,
     "KX7 CRITICAL - mirror copy running, 0% done, channel 2 error count 20 | copy_percent=0%;;;0;100 "
     "ch1_errors=0;5;10 ch2_errors=20;5;10"},
    {"a warning counter leaves a running copy's line", "5", "10", 7, 0, true, CHECK_WARNING,
     "KX7 WARNING - mirror copy running, 0% done, channel 1 error count 7 | copy_percent=0%;;;0;100 "
     "ch1_errors=7;5;10 ch2_errors=0;5;10"},
};

TEST(CheckVerdict, ErrorCountersAgainstTheThresholds) {
  for (const threshold_case &c : threshold_cases) {
    SCOPED_TRACE(c.name);
    unit_state s = healthy();
    s.channels[0].error_count = c.ch1;
    s.channels[1].error_count = c.ch2;
    // A running copy keeps its line; a counter's verdict is appended and can raise WARNING to
    // CRITICAL, never lower it.
    s.copy_running = c.copy_running;
    // Left unset, the warning prints as 0 (row "only -c") and the critical as an empty field (rows
    // "~:" and "@1:3").
    check_thresholds t;
    if (c.warning != nullptr) t.warning = parse_check_range(c.warning);
    if (c.critical != nullptr) t.critical = parse_check_range(c.critical);
    const check_result r = evaluate_check(s, t);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.line, c.line);
  }
}

// The range syntax monitoring-system plugins share.
TEST(CheckRange, AlertsAsThePluginsRangeSyntaxSays) {
  // A plain n means 0..n, "n:" n and up, "~:" no lower end, and "@" alerts inside instead of
  // outside, ends included; ":3" alerts at both -1 and 4, so an empty start counts as 0.
  const struct {
    const char *text;
    double value;
    bool alerts;
  } cases[] = {
      {"10", -1, true},      {"10", 0, false},      {"10", 10, false},  {"10", 10.5, true},
      {"10:", 9, true},      {"10:", 10, false},    {"10:", 1e9, false},
      {"~:10", -1e9, false}, {"~:10", 10, false},   {"~:10", 11, true},
      {"10:20", 9, true},    {"10:20", 15, false},  {"10:20", 21, true},
      {"@10:20", 9, false},  {"@10:20", 10, true},  {"@10:20", 20, true}, {"@10:20", 21, false},
      {"-5:5", -6, true},    {"-5:5", -5, false},   {":3", 4, true},    {":3", -1, true},
      {"2.5", 3, true},      {"~:", 1e12, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.value));
    // Each accepted text is stored as given, which is what the threshold rows print back.
    const std::optional<check_range> r = parse_check_range(c.text);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->alerts(c.value), c.alerts);
    EXPECT_EQ(r->text, c.text);
  }
  // Refused: empty text or a bare prefix, a start above the end, three parts, trailing characters
  // or a blank, NaN, infinity, and a number too large for a double.
  for (const char *bad : {"", "@", "~", "abc", "10:5", "1:2:3", "10x", "@~", "nan", "inf", "1e999", "10: "})
    EXPECT_FALSE(parse_check_range(bad).has_value()) << bad;
}

}  // namespace
}  // namespace kx7::console
