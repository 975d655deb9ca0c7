// The monitor's changes of state (unit found or lost, mirror broken or
// restored, a mail sent or failed): each goes to the application log and
// to syslog, so a site's log shipping sees them.
#pragma once

#include <cstdint>

#include "link/kx7.h"
#include "syslog.h"

namespace kx7::mon {

// Into the application log (source "KX7 Monitor") and to syslog.
void report_state_change(syslog_severity severity, const char *message);

// The mirror as the check just read it: a broken mirror at the first check,
// and every change after it, is reported.
void note_mirror_state(const _kx7info *dev);

// A status mail's result (send_email_kx7_status): a delivered one is
// reported and counted; a failure goes to syslog (the application log has
// it under "Email error"), each distinct failure once until a mail goes through.
void note_mail_result(int result, const char *to);

// Status mails delivered since the monitor started.
uint64_t mails_delivered();

}  // namespace kx7::mon
