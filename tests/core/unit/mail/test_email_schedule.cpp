// The monitor's mail schedule: interval table, the daily time on the next
// calendar day (also across daylight-saving changes), serving a daily mail
// late without skipping a day, a clock set back, and 64-bit times.
#include <gtest/gtest.h>

#include <ctime>

#include "calendar.h"
#include "mail/email-schedule.h"
#include "scoped.h"
#include "internal/email-schedule.h"

namespace kx7 {
namespace {

using test::ScopedEnv;

// A local time in the zone set for the test.
int64_t local(int year, int month, int day, int hour, int min, int sec) {
  struct tm t = test::calendar_time(year, month, day, hour, min, sec);
  return static_cast<int64_t>(mktime(&t));
}

class Schedule : public ::testing::Test {
 protected:
  explicit Schedule(const char *zone = "Europe/Berlin") : tz_("TZ", zone) { tzset(); }
  ~Schedule() override { tzset(); }
  void SetUp() override {
    default_email_options(&opts);
    next_email_time = 0;
  }
  void daily(int hour, int min, int sec) {
    opts.interval_index = INTERVAL_DAILY;
    opts.daily_hour = hour;
    opts.daily_min = min;
    opts.daily_sec = sec;
  }

  ScopedEnv tz_;
  _email_opts opts;
};

TEST_F(Schedule, Intervals) {
  const int64_t now = local(2024, 5, 6, 10, 0, 0);
  const int64_t expected[] = {0, 3600, 7200, 10800, 21600, 43200};
  for (int index = 0; index <= 5; ++index) {
    opts.interval_index = index;
    set_next_email_time_at(&opts, now);
    EXPECT_EQ(next_email_time, index == 0 ? 0 : now + expected[index]) << index;
  }
  opts.interval_index = 42;
  set_next_email_time_at(&opts, now);
  EXPECT_EQ(next_email_time, 0);
}

TEST_F(Schedule, AnIntervalMailIsDueOncePerInterval) {
  opts.interval_index = 1;
  const int64_t start = local(2024, 5, 6, 10, 0, 0);
  set_next_email_time_at(&opts, start);
  EXPECT_EQ(is_time_to_send_email_at(&opts, start + 3599), 0);
  EXPECT_EQ(is_time_to_send_email_at(&opts, start + 3605), 1);
  EXPECT_EQ(next_email_time, start + 3605 + 3600);
  EXPECT_EQ(is_time_to_send_email_at(&opts, start + 3615), 0);
}

TEST_F(Schedule, DisabledAnswersAtOnce) {
  // The monitor never asks with interval 0; the answer stays as it was.
  opts.interval_index = 0;
  set_next_email_time_at(&opts, 1000);
  EXPECT_EQ(next_email_time, 0);
  EXPECT_EQ(is_time_to_send_email_at(&opts, 1000), 1);
}

TEST_F(Schedule, DailyIsTheNextDayEvenWhenTodaysTimeIsAhead) {
  daily(18, 30, 0);
  set_next_email_time_at(&opts, local(2024, 5, 6, 9, 0, 0));
  EXPECT_EQ(next_email_time, local(2024, 5, 7, 18, 30, 0));
  daily(7, 0, 0);
  set_next_email_time_at(&opts, local(2024, 12, 31, 23, 0, 0));
  EXPECT_EQ(next_email_time, local(2025, 1, 1, 7, 0, 0));
}

TEST_F(Schedule, DailyKeepsItsLocalTimeAcrossDaylightSavingChanges) {
  daily(12, 0, 0);
  // Spring: 31 March 2024 has 23 hours in Berlin.
  set_next_email_time_at(&opts, local(2024, 3, 30, 12, 0, 5));
  EXPECT_EQ(next_email_time, local(2024, 3, 31, 12, 0, 0));
  EXPECT_EQ(next_email_time - local(2024, 3, 30, 12, 0, 0), 23 * 3600);
  // Autumn: 27 October 2024 has 25.
  set_next_email_time_at(&opts, local(2024, 10, 26, 12, 0, 5));
  EXPECT_EQ(next_email_time - local(2024, 10, 26, 12, 0, 0), 25 * 3600);
  // Served on the change day, the next one is still at noon.
  ASSERT_EQ(is_time_to_send_email_at(&opts, next_email_time + 3), 1);
  EXPECT_EQ(next_email_time, local(2024, 10, 28, 12, 0, 0));
}

TEST_F(Schedule, ADailyMailServedAfterMidnightSkipsNoDay) {
  daily(23, 59, 59);
  set_next_email_time_at(&opts, local(2024, 5, 5, 20, 0, 0));
  ASSERT_EQ(next_email_time, local(2024, 5, 6, 23, 59, 59));
  // The check that serves it comes a few seconds after midnight.
  ASSERT_EQ(is_time_to_send_email_at(&opts, local(2024, 5, 7, 0, 0, 5)), 1);
  EXPECT_EQ(next_email_time, local(2024, 5, 7, 23, 59, 59));
  // Served days late (the mirror was intact meanwhile): the next one is the
  // next daily time still ahead, not one per missed day.
  ASSERT_EQ(is_time_to_send_email_at(&opts, local(2024, 5, 11, 8, 0, 0)), 1);
  EXPECT_EQ(next_email_time, local(2024, 5, 11, 23, 59, 59));
}

TEST_F(Schedule, AClockSetBackStartsTheScheduleFromNow) {
  opts.interval_index = 2;
  const int64_t start = local(2024, 5, 6, 10, 0, 0);
  set_next_email_time_at(&opts, start);
  const int64_t back = start - 86400;  // a day back
  EXPECT_EQ(is_time_to_send_email_at(&opts, back), 0);
  EXPECT_EQ(next_email_time, back + 7200);

  daily(8, 0, 0);
  set_next_email_time_at(&opts, local(2024, 5, 6, 9, 0, 0));  // due 7 May 08:00
  EXPECT_EQ(is_time_to_send_email_at(&opts, local(2024, 5, 1, 9, 0, 0)), 0);
  EXPECT_EQ(next_email_time, local(2024, 5, 2, 8, 0, 0));
  // A small step back within the day leaves the daily time alone.
  set_next_email_time_at(&opts, local(2024, 5, 6, 9, 0, 0));
  EXPECT_EQ(is_time_to_send_email_at(&opts, local(2024, 5, 6, 8, 30, 0)), 0);
  EXPECT_EQ(next_email_time, local(2024, 5, 7, 8, 0, 0));
}

TEST_F(Schedule, TimesPast2038) {
  daily(6, 0, 0);
  set_next_email_time_at(&opts, local(2040, 2, 28, 22, 0, 0));
  EXPECT_EQ(next_email_time, local(2040, 2, 29, 6, 0, 0));
  EXPECT_GT(next_email_time, int64_t{1} << 31);
  opts.interval_index = 5;
  set_next_email_time_at(&opts, int64_t{3} << 31);
  EXPECT_EQ(next_email_time, (int64_t{3} << 31) + 43200);
}

}  // namespace
}  // namespace kx7
