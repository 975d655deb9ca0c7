// The options file's text, parsed and formatted in memory.
#pragma once

#include "mail/email-opts.h"

namespace kx7 {

// The file's text parsed into opts, as load_email_options reads it: lines
// cut at 1000 bytes on a UTF-8 boundary, a trailing CR dropped, "NA" empty,
// numbers out of range or unreadable replaced by their defaults.
void parse_email_options(const char *text, size_t len, _email_opts *opts);
// The file's text for opts (the NA rule applied to a copy).
std::string format_email_options(const _email_opts *opts);

}  // namespace kx7
