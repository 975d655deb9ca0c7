/*
 * Builds the plain-text status report about the unit and starts or completes its sending. The
 * whole text is assembled in one EMAIL_MESSAGE_SIZE buffer. start_email_kx7_status writes the To
 * and Subject lines and the opening. add_status_to_message adds a timestamp and, when the config
 * and array buffers both read back without error, the unit lines decoded from them.
 * start_email_general then takes the text. The email_get_* helpers each format one line into an
 * EMAIL_LINE_SIZE buffer, and append drops whatever does not fit in the message. The send_*
 * functions run a start_* call and hand its result to email_result.
 */
#include "mail/email-report.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "app/app-config.h"
#include "mail/email-opts.h"
#include "mail/email-send.h"
#include "base/clock.h"
#include "internal/email-report.h"
#include "unit/mirror-verdict.h"
#include "unit/unit-state.h"

namespace kx7 {

namespace {

// One byte of the buffer is kept for the terminator.
constexpr size_t MESSAGE_TEXT_MAX = EMAIL_MESSAGE_SIZE - 1;

// Appends as much of text as fits in 9999 characters.
void append(char *message, const char *text) {
  // The bounded scan never reads past a full message; its room is then 0 and nothing is copied.
  // With 9990 characters used, a 20-character text keeps only its first 9.
  const size_t used = strnlen(message, MESSAGE_TEXT_MAX);
  const size_t room = MESSAGE_TEXT_MAX - used;
  const size_t n = strnlen(text, room);
  std::memcpy(message + used, text, n);
  message[used + n] = '\0';
}

// "m/d/yyyy h:mm:ss AM" pieces of a local time on the 12-hour clock.
struct clock12 {
  struct tm t;
  int hour;
  const char *half;
};

// False when localtime_r fails; callers then leave the time out or report None.
bool local_clock12(time_t when, clock12 *out) {
  if (localtime_r(&when, &out->t) == nullptr) return false;
  int pm = 0;
  out->hour = out->t.tm_hour;
  convert_24h_to_12h_format(out->t.tm_hour, &out->hour, &pm);
  out->half = pm ? "PM" : "AM";
  return true;
}

}  // namespace

void email_get_array_status(const unit_state &s, char *line) {
  std::snprintf(line, EMAIL_LINE_SIZE, "Array Status:  %s\n", s.array_status.c_str());
}

void email_get_array_type(const unit_state &s, char *line) {
  std::snprintf(line, EMAIL_LINE_SIZE, "    Array Type:  %s\n", s.array_type.c_str());
}

void email_get_kx7_ser_num(const unit_state &s, char *line) {
  std::snprintf(line, EMAIL_LINE_SIZE, "    Serial Number:  %s\n", s.serial.c_str());
}

void email_get_kx7_firm_rev(const unit_state &s, char *line) {
  std::snprintf(line, EMAIL_LINE_SIZE, "    Firmware Revision:  %s / %s\n", s.firmware.current().c_str(),
                s.fpga.current().c_str());
}

void email_get_mirror_stat(const unit_state &s, char *line) {
  std::snprintf(line, EMAIL_LINE_SIZE, "    Mirror Status:  %s\n", s.mirror_status.c_str());
}

// Returns -1 when the time cannot be read and leaves line empty for the caller to skip. A found
// value of 1, or a time localtime cannot convert, gives a "None" line.
int email_get_last_image(char *line) {
  line[0] = '\0';
  int64_t when = 0;
  const int found = read_last_image_time(&when);
  if (found < 0) return -1;
  clock12 c{};
  if (found == 1 || !local_clock12(static_cast<time_t>(when), &c)) {
    std::snprintf(line, EMAIL_LINE_SIZE, "    Last Image Backup:  None\n");
    return 0;
  }
  // Month and day are padded to two digits here and the hour is not.
  std::snprintf(line, EMAIL_LINE_SIZE, "    Last Image Backup:  %02d/%02d/%ld %d:%02d:%02d %s\n", c.t.tm_mon + 1,
                c.t.tm_mday, 1900L + c.t.tm_year, c.hour, c.t.tm_min, c.t.tm_sec, c.half);
  return 0;
}

// The model padded to the width of its field, as the unit stores it.
void email_get_ch_model(const unit_state &s, int channel, char *line) {
  std::snprintf(line, EMAIL_LINE_SIZE, "    Channel %d:  %-40s\n", channel, s.channel(channel).model.c_str());
}

void email_get_verdict(const unit_state &s, char *line) {
  std::snprintf(line, EMAIL_LINE_SIZE, "\nVerdict:  %s\n", mirror_verdict(s).c_str());
}

void email_get_faulty_channel(const channel_view &ch, char *line) {
  std::snprintf(line, EMAIL_LINE_SIZE, "    Channel %d %s:  %s\n", ch.number, channel_state_name(ch.state),
                drive_identity(ch).c_str());
}

// Lines go in a fixed order: array status, the properties block, the last image line when there is
// one, and a model line for each channel 1 to CHANNELS. The verdict follows, then a line for each
// channel that is not present.
void add_unit_lines(const unit_state &s, char *message) {
  char line[EMAIL_LINE_SIZE];
  email_get_array_status(s, line);
  append(message, line);
  append(message, "Mirvox Properties:\n");
  email_get_array_type(s, line);
  append(message, line);
  email_get_kx7_ser_num(s, line);
  append(message, line);
  email_get_kx7_firm_rev(s, line);
  append(message, line);
  email_get_mirror_stat(s, line);
  append(message, line);
  if (email_get_last_image(line) == 0) append(message, line);
  for (int channel = 1; channel <= CHANNELS; ++channel) {
    email_get_ch_model(s, channel, line);
    append(message, line);
  }
  // The unit's own lines above may not say what broke (a failed drive
  // leaves "DATA IS IDENTICAL"); the verdict and the drive to pull do.
  email_get_verdict(s, line);
  append(message, line);
  for (const channel_view &ch : s.channels) {
    // Only channels whose present() is false are listed, with their state name and drive identity.
    if (ch.present()) continue;
    email_get_faulty_channel(ch, line);
    append(message, line);
  }
}

// The timestamp line is left out when local time cannot be worked out. Without both buffers read,
// the report ends with UNIT_UNREADABLE_LINE in place of the unit lines.
void add_status_to_message(_kx7info *dev, char *message) {
  char line[EMAIL_LINE_SIZE];
  clock12 now{};
  if (local_clock12(time(nullptr), &now)) {
    // Unlike the Last Image Backup line, month and day are not padded here.
    std::snprintf(line, sizeof line, "Status Report at: %d/%d/%ld %d:%02d:%02d %s\n\n", now.t.tm_mon + 1,
                  now.t.tm_mday, 1900L + now.t.tm_year, now.hour, now.t.tm_min, now.t.tm_sec, now.half);
    append(message, line);
  }
  // Every non-zero read result is a failed read: an unanswered reply never
  // becomes report data.
  if (dev == nullptr || read_buffers(dev, BUFF_CONFIG) != 0 || read_buffers(dev, BUFF_ARRAY) != 0) {
    append(message, UNIT_UNREADABLE_LINE);
    return;
  }
  add_unit_lines(decode_unit_state(dev), message);
}

int start_email_kx7_status(_kx7info *dev, const char *from, const char *to, const char *smtp_host,
                           const char *subject, const char *opening, email_sending *out) {
  char message[EMAIL_MESSAGE_SIZE];
  const std::string fallback = default_email_subject();
  // shown_subject may point into fallback, which lives until the message is formatted.
  const char *shown_subject = (subject != nullptr && subject[0] != '\0') ? subject : fallback.c_str();
  // The first blank line ends the header lines; the second leaves an empty line before the opening
  // in the body.
  std::snprintf(message, sizeof message, "To: %s\nSubject: %s\n\n\n%s\n", to != nullptr ? to : "", shown_subject,
                opening != nullptr ? opening : "");
  add_status_to_message(dev, message);
  // A null-terminated list holding the one recipient; a null to becomes an empty string here and
  // in the To line.
  const char *rcpt[] = {to != nullptr ? to : "", nullptr};
  return start_email_general(from, smtp_host, message, rcpt, out);
}

int send_email_kx7_status(_kx7info *dev, const char *from, const char *to, const char *smtp_host,
                          const char *subject, const char *opening) {
  email_sending sending;
  // The start and its completion both happen in this one call, with sending kept on this frame.
  return email_result(start_email_kx7_status(dev, from, to, smtp_host, subject, opening, &sending), &sending);
}

int start_test_email(_kx7info *dev, const _email_opts *opts, email_sending *out) {
  // A test mail is the status report with TEST_OPENING as its opening, using the options'
  // addresses, host and subject; an empty subject falls back to the default.
  return start_email_kx7_status(dev, opts->from_addr, opts->to_addr, opts->smtp_host, opts->subject, TEST_OPENING,
                                out);
}

int send_test_email(_kx7info *dev, const _email_opts *opts) {
  email_sending sending;
  return email_result(start_test_email(dev, opts, &sending), &sending);
}

}  // namespace kx7
