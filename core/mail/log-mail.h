// Mailing one log file (a device log's hex dump as last viewed, or the
// application log) to the recipient of the e-mail options.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "logs/device-logs.h"
#include "mail/email-send.h"

namespace kx7 {

// Results of send_log_email besides 0 and those of send_email_general
// (EMAIL_CONNECT_FAILED -2, EMAIL_SEND_FAILED -3).
constexpr int LOG_MAIL_NO_OPTIONS = -1;  // the e-mail options could not be loaded
constexpr int LOG_MAIL_NO_FILE = -10;    // the log file does not exist (never viewed)
constexpr int LOG_MAIL_NO_MEMORY = -11;  // no room for the message
constexpr int LOG_MAIL_UNREADABLE = -12; // the file exists but cannot be opened or read

// A log file larger than this is not mailed (LOG_MAIL_NO_MEMORY): no mail
// server takes such a message, and the sending path holds a few copies.
constexpr size_t LOG_MAIL_MAX_BYTES = size_t{32} << 20;

// Sends the log file of id (any id, 0 included) unchanged from disk, with
// the options' sender, server and recipient; the options' subject is not
// used (the subject names the file). 0, or one of the results above.
int send_log_email(log_id id);
// The same up to the mail child, which it leaves running in *out (see
// start_email_general): 0 then, else one of the results above.
int start_log_email(log_id id, email_sending *out);

// The application-log line for a log mail that failed with result, or
// nullptr where there is none: success, and the sending path's failures
// (EMAIL_CONNECT_FAILED, EMAIL_SEND_FAILED), which it logs itself.
const char *log_mail_failure_line(int result);
// Writes that line, when there is one, to the application log as source's.
void write_log_mail_failure(const char *source, int result);

}  // namespace kx7
