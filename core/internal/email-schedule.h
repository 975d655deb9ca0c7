// The schedule at a given time instead of the clock's: for its own tests.
#pragma once

#include "mail/email-schedule.h"

namespace kx7 {

void set_next_email_time_at(const _email_opts *opts, int64_t now);

int is_time_to_send_email_at(const _email_opts *opts, int64_t now);

}  // namespace kx7
