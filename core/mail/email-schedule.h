// The monitor's mail schedule: when the next interval or daily status mail
// is due while a mirror failure lasts. Times are 64-bit seconds since the
// epoch; 0 means no schedule.
#pragma once

#include <cstdint>

#include "mail/email-opts.h"

namespace kx7 {

extern int64_t next_email_time;

// Seconds of interval choices 1 to 5; 0 for disabled, daily and unknown ones.
int64_t interval_seconds(int interval_index);
// The send time the schedule starts with at `now`: now plus the interval,
// or for daily the next calendar day at the daily time (local time, DST
// observed); 0 when disabled or unknown.
int64_t first_email_time(const _email_opts *opts, int64_t now);

void set_next_email_time(const _email_opts *opts);

// 0 while now is before next_email_time; otherwise moves the schedule on and
// returns 1. A daily mail steps on from the time it was due by whole days,
// so no day is skipped however late the check serves it. A clock set back so
// far that the schedule lies beyond a fresh one starts it again from now.
int is_time_to_send_email(const _email_opts *opts);

}  // namespace kx7
