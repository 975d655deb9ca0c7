// The status report mailed by the monitor and as the front ends' test mail.
#pragma once

#include "link/kx7.h"
#include "mail/email-opts.h"
#include "mail/email-send.h"

namespace kx7 {

constexpr int EMAIL_MESSAGE_SIZE = 10000;  // a status mail, terminator included
constexpr int EMAIL_LINE_SIZE = 1000;      // one report line, terminator included

constexpr const char *STATUS_OPENING = "Status of KX7 unit\n";
constexpr const char *TEST_OPENING = "Test E-mail";
constexpr const char *UNIT_UNREADABLE_LINE = "Unable to access KX7 unit to read information.\n";

// Appends the report (time line, then the unit's lines read fresh from the
// unit followed by the verdict on its mirror and each drive that failed or
// is absent, or the access message) to a message of EMAIL_MESSAGE_SIZE bytes,
// never past 9999 characters. dev may be null: no unit was found.
void add_status_to_message(_kx7info *dev, char *message);

// "To:", "Subject:" (the default subject when empty), two empty lines, the
// opening text and a line end, then the report; sent with
// send_email_general. Its result.
int send_email_kx7_status(_kx7info *dev, const char *from, const char *to, const char *smtp_host,
                          const char *subject, const char *opening);
// The same built alike (the unit is read now) and handed to the mail child:
// start_email_general's result, the child in *out.
int start_email_kx7_status(_kx7info *dev, const char *from, const char *to, const char *smtp_host,
                           const char *subject, const char *opening, email_sending *out);

// The front ends' test mail: the status report opened by "Test E-mail",
// with the options' addresses. The result of send_email_general; on
// failure last_email_error() says why.
int send_test_email(_kx7info *dev, const _email_opts *opts);
int start_test_email(_kx7info *dev, const _email_opts *opts, email_sending *out);

}  // namespace kx7
