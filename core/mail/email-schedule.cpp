#include "mail/email-schedule.h"
#include "internal/email-schedule.h"

#include <ctime>

namespace kx7 {

int64_t next_email_time = 0;

namespace {

constexpr int64_t DAY_SECONDS = 86400;
// A schedule stopped for longer than this (years) is started again from now
// rather than stepped forward day by day.
constexpr int MAX_DAY_STEPS = 4000;

// The given local day shifted by `days`, at the daily time. mktime is told
// to work out daylight saving itself: the day's own offset applies, not the
// one of the day we started from.
int64_t daily_time_after(int64_t from, int days, const _email_opts *opts) {
  const time_t t = static_cast<time_t>(from);
  struct tm local{};
  if (localtime_r(&t, &local) == nullptr) return from + days * DAY_SECONDS;
  local.tm_hour = opts->daily_hour;
  local.tm_min = opts->daily_min;
  local.tm_sec = opts->daily_sec;
  local.tm_mday += days;
  local.tm_isdst = -1;
  const time_t when = mktime(&local);
  return when == static_cast<time_t>(-1) ? from + days * DAY_SECONDS : static_cast<int64_t>(when);
}

// The daily time following `due`, stepped by whole days until it is after now.
int64_t step_daily(int64_t due, const _email_opts *opts, int64_t now) {
  for (int step = 0; step < MAX_DAY_STEPS; ++step) {
    due = daily_time_after(due, 1, opts);
    if (due > now) return due;
  }
  return first_email_time(opts, now);
}

}  // namespace

int64_t interval_seconds(int interval_index) {
  switch (interval_index) {
    case 1: return 3600;
    case 2: return 7200;
    case 3: return 10800;
    case 4: return 21600;
    case 5: return 43200;
    default: return 0;
  }
}

int64_t first_email_time(const _email_opts *opts, int64_t now) {
  if (opts->interval_index == INTERVAL_DAILY) return daily_time_after(now, 1, opts);
  const int64_t interval = interval_seconds(opts->interval_index);
  return interval > 0 ? now + interval : 0;
}

void set_next_email_time_at(const _email_opts *opts, int64_t now) { next_email_time = first_email_time(opts, now); }

void set_next_email_time(const _email_opts *opts) { set_next_email_time_at(opts, static_cast<int64_t>(time(nullptr))); }

int is_time_to_send_email_at(const _email_opts *opts, int64_t now) {
  if (now < next_email_time) {
    // Never further away than a schedule started now: after the clock was
    // set back, the mail still comes within one interval.
    const int64_t fresh = first_email_time(opts, now);
    if (fresh != 0 && next_email_time > fresh) next_email_time = fresh;
    return 0;
  }
  if (opts->interval_index == INTERVAL_DAILY && next_email_time != 0)
    next_email_time = step_daily(next_email_time, opts, now);
  else
    set_next_email_time_at(opts, now);
  return 1;
}

int is_time_to_send_email(const _email_opts *opts) {
  return is_time_to_send_email_at(opts, static_cast<int64_t>(time(nullptr)));
}

}  // namespace kx7
