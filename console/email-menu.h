// The console's e-mail screens: the settings shown and edited, the
// monitor's schedule, and a test mail of the status report.
#pragma once

#include "mail/email-opts.h"
#include "link/kx7.h"

namespace kx7::console {

void email_menu(_kx7info *info);
void view_current_email_mon_settings();
void configure_email();
void configure_monitor();
// The three schedule questions, each asked until it gets a usable answer.
void get_email_once_only(_email_opts *opts);
void get_email_interval(_email_opts *opts);
void get_email_daily_time(_email_opts *opts);
// Mails the status report opened by "Test E-mail" after asking; on failure
// shows why.
void send_test_email(_kx7info *info);

}  // namespace kx7::console
