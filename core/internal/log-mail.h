// A log mail's text, built in memory.
#pragma once

#include "mail/log-mail.h"

namespace kx7 {

// The message as the sending path takes it: the To: and Subject: lines,
// the empty line that ends them, one more empty line, then the file as it
// is. Built to any length: a long recipient never pushes the subject or
// the empty line out of the header.
std::string log_mail_message(std::string_view to, log_id id, std::string_view contents);

}  // namespace kx7
