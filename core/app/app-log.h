// The application log shared by every program.
#pragma once

#include <cstddef>
#include <cstdio>
#include <ctime>

namespace kx7 {

constexpr long LOG_SIZE_LIMIT = 1048576;  // bytes; larger logs are trimmed
constexpr int LOG_KEEP_LINES = 10000;
// A trimmed log keeps at most this much (its newest whole entries), so the
// entries that follow a trim append without trimming again.
constexpr long LOG_TRIM_TARGET = LOG_SIZE_LIMIT - LOG_SIZE_LIMIT / 8;
constexpr size_t LOG_STAMP_SIZE = 49;     // at most 48 characters and the terminator

// Appends "stamp: source: message" and an empty line to the application log,
// as one write; line ends inside the source or message are written as \n.
// Skipped silently without HOME or when the log cannot be opened; a log
// that is not a regular file is never written through (said once on
// standard error).
void write_kx7_app_log(const char *source, const char *message);
// Local time as the log's time stamp, in a static buffer.
const char *get_current_log_date_time();
// The stamp text for a broken-down time; returns out.
const char *format_log_date_time(const struct tm &t, char *out, size_t size);
// The stamp text for a calendar time, "Unable to get Time" when it has no
// local time; returns out.
const char *format_log_time(time_t t, char *out, size_t size);
void print_header_to_log_file(FILE *out);

}  // namespace kx7
