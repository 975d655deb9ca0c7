// The e-mail options shared by every program: the record, the "email-opts"
// file in the data directory, and the daily time typed as text.
//
// The file is five lines read by position (other programs read it the same
// way, so its layout never changes):
//   TO= <recipient>
//   FROM= <sender>
//   SMTP= <host[:port]>
//   SUBJECT= <subject>
//   INTERVAL_VALUES= <once_only> <interval_index> <hour> <minute> <second>
// A text shorter than 5 characters is stored as "NA" and read back as empty.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kx7 {

constexpr int EMAIL_TEXT_MAX = 1000;  // bytes of a text field, without the terminator
constexpr int EMAIL_NA_BELOW = 5;     // shorter texts are stored as "NA"
constexpr const char *EMAIL_OPTS_NAME = "email-opts";

constexpr int INTERVAL_DISABLED = 0;
constexpr int INTERVAL_DAILY = 6;
constexpr int INTERVAL_MAX = 6;

constexpr int DEFAULT_ONCE_ONLY = 1;
constexpr int DEFAULT_DAILY_HOUR = 12;

struct _email_opts {
  char to_addr[EMAIL_TEXT_MAX + 1];
  char from_addr[EMAIL_TEXT_MAX + 1];
  char smtp_host[EMAIL_TEXT_MAX + 1];
  char subject[EMAIL_TEXT_MAX + 1];
  int32_t once_only;       // 1: one mail when a failure is first seen
  int32_t interval_index;  // 0 disabled, 1-5 hours table, 6 daily
  int32_t daily_hour;      // 0-23
  int32_t daily_min;       // 0-59
  int32_t daily_sec;       // 0-59
};

// The defaults: no texts, once only, interval disabled, daily at 12:00:00.
void default_email_options(_email_opts *opts);
void clear_email_options(_email_opts *opts);
void copy_email_options(_email_opts *dst, const _email_opts *src);
// 1 when the texts (first 1000 bytes) and the five numbers are equal, else 0.
int compare_email_options(const _email_opts *a, const _email_opts *b);

// HOME/.orvanekx7/email-opts, "" without HOME.
std::string email_opts_path();
// Writes the default file at path only when nothing exists there; 0 when
// written, -1 otherwise.
int create_email_opts_file(const char *path);
// 0, or -1 when the file cannot be read and (only when it does not exist)
// not created with the defaults either. Never rewrites an existing file.
int load_email_options(_email_opts *opts);
// Rewrites the file whole, atomically (the monitor never reads half a file).
// Texts shorter than 5 characters become "NA" in the record too, and a text
// is cut at its first line end. 0 or -1.
int save_email_options(_email_opts *opts);

// 1 for a 12-hour time "h:mm:ssam" or "hh:mm:sspm", else 0. `said` gets
// what the check has to say for the user to read: the reason for a refusal,
// and a note of the length for a ten-character time whatever the outcome.
int is_valid_time(const char *text, std::string &said);
// Stores a time is_valid_time accepted in the daily fields; the new hour (0-23).
int set_new_email_time(const char *text, _email_opts *opts);

}  // namespace kx7
