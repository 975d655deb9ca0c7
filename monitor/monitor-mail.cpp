/*
 * Supports the monitor's mail with a back-off timer per pending mail, the shared list of mirror
 * changes a mail recounts, and helpers that load the mail options and send a status mail.
 * send_monitor_mail builds the body from changes.opening and sends it. It clears the list only on
 * a zero result and passes the result to note_mail_result.
 */
#include "monitor-mail.h"

#include <cstdio>

#include "app/app-log.h"
#include "base/clock.h"
#include "mail/email-report.h"
#include "mail/email-send.h"
#include "state-events.h"

namespace kx7::mon {

namespace {
constexpr double FIRST_RETRY_SECONDS = 60;
constexpr double MAX_RETRY_SECONDS = 30 * 60;
}  // namespace

double monotonic_seconds() { return static_cast<double>(monotonic_ms()) / 1000.0; }

void retry_mail::start() {
  pending_ = true;
  // Setting next_try_ to 0 makes the mail due at once, unless hold_until later pushes it back.
  next_try_ = 0;
  delay_ = FIRST_RETRY_SECONDS;
}

void retry_mail::hold_until(double when) {
  // Only moves the time later, so an earlier hold never shortens a later one.
  if (when > next_try_) next_try_ = when;
}

void retry_mail::failed(double now) {
  next_try_ = now + delay_;
  // Delays run 60, 120, 240, 480 and 960 seconds, then 1800 seconds for every later failure.
  delay_ = delay_ * 2 > MAX_RETRY_SECONDS ? MAX_RETRY_SECONDS : delay_ * 2;
}

mirror_changes changes;

void mirror_changes::add(const char *what) {
  // With 20 lines kept, the oldest is dropped and counted, so the newest 20 remain.
  if (lines_.size() == KEPT) {
    lines_.erase(lines_.begin());
    ++dropped_;
  }
  lines_.push_back(std::string(what) + " at " + get_current_log_date_time());
}

void mirror_changes::clear() {
  lines_.clear();
  dropped_ = 0;
}

std::string mirror_changes::opening(const char *opening) const {
  std::string text = opening;
  // A single change gets no list; the mail's opening stands alone.
  if (lines_.size() < 2) return text;
  text += "\nChanges since the last mail:\n";
  if (dropped_ > 0) text += "    (" + std::to_string(dropped_) + " earlier ones not shown)\n";
  for (const std::string &line : lines_) text += "    " + line + "\n";
  return text;
}

std::string monitor_mail_subject(const _email_opts &opts, const char *subject_marker) {
  const std::string subject = opts.subject[0] != '\0' ? opts.subject : default_email_subject();
  return subject_marker + subject;
}

int send_monitor_mail(_kx7info *dev, const _email_opts &opts, const char *opening, const char *subject_marker) {
  const std::string text = changes.opening(opening);
  const std::string subject = monitor_mail_subject(opts, subject_marker);
  const int result =
      send_email_kx7_status(dev, opts.from_addr, opts.to_addr, opts.smtp_host, subject.c_str(), text.c_str());
  if (result == 0) changes.clear();
  note_mail_result(result, opts.to_addr);
  return result;
}

bool load_enabled_options(_email_opts *opts) {
  if (load_email_options(opts) != 0) return false;
  return opts->once_only == 1 || (opts->interval_index > INTERVAL_DISABLED && opts->interval_index <= INTERVAL_MAX);
}

int load_and_send_monitor_mail(_kx7info *dev, const char *opening, const char *subject_marker) {
  _email_opts opts;
  // Unlike load_enabled_options, this sends whenever the options load, whether mails are enabled
  // or not.
  if (load_email_options(&opts) != 0) return -1;
  return send_monitor_mail(dev, opts, opening, subject_marker);
}

}  // namespace kx7::mon
