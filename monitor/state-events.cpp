/*
 * Turns the monitor's observations into reports. Each change goes at once to the application log
 * and syslog and is queued as a hook_event, and flush hands the queue to run_alert_hook after each
 * check or reachability change. A single file-scope unit_reporter remembers the last channel
 * states and mirror verdict, so only changes are reported. Mail results are counted here, and
 * repeated failures are reported once.
 */
#include "state-events.h"

#include <cstdio>

#include "app/app-log.h"
#include "mail/email-send.h"
#include "monitor-mail.h"
#include "source.h"
#include "unit/mirror-verdict.h"

namespace kx7::mon {

namespace {

unit_reporter reporter;
uint64_t delivered = 0;
std::string last_mail_failure;  // reported since the last delivery

void with_drive(hook_event &e, const channel_view &ch) {
  e.channel = ch.number;
  e.serial = ch.serial;
  e.model = ch.model;
}

}  // namespace

void report_state_change(syslog_severity severity, const char *message) {
  write_kx7_app_log(MONITOR_SOURCE, message);
  send_syslog(severity, message);
}

hook_event unit_reporter::event(const char *word, const std::string &message) const {
  hook_event e;
  e.event = word;
  e.unit_serial = serial_;
  e.unit_path = path_;
  e.message = message;
  return e;
}

void unit_reporter::report(syslog_severity severity, const hook_event &e) {
  report_state_change(severity, e.message.c_str());
  pending_.push_back(e);
}

void unit_reporter::flush() {
  run_alert_hook(pending_);
  pending_.clear();
}

void unit_reporter::note_channel(const channel_view &ch) {
  const bool working = ch.state == channel_state::ok;
  // An absent channel with no model gets a bare line such as "channel 2 absent"; any other channel
  // gets the drive's identity after a colon.
  const bool named = ch.state != channel_state::absent || !ch.model.empty();
  char line[600];
  std::snprintf(line, sizeof line, "channel %d %s%s%.500s", ch.number, working ? "working" : channel_state_name(ch.state),
                named ? ": " : "", named ? drive_identity(ch).c_str() : "");
  const char *word = working ? "drive-working" : ch.state == channel_state::failed ? "drive-failed" : "drive-absent";
  hook_event e = event(word, line);
  with_drive(e, ch);
  report(working ? syslog_severity::notice : syslog_severity::crit, e);
}

void unit_reporter::note_mirror(const unit_state &s, bool first) {
  if (s.intact()) {
    report(syslog_severity::notice, event("mirror-restored", "mirror restored: " + s.mirror_status));
    changes.add("Mirror intact again");
    return;
  }
  const std::string faults = mirror_fault_text(s);
  hook_event e = event("mirror-broken", faults + "; mirror not intact");
  if (const channel_view *ch = first_faulty_channel(s)) with_drive(e, *ch);
  report(syslog_severity::crit, e);
  // On the first check, a broken mirror is reported but not added to the mail's change list.
  if (!first) changes.add(("Mirror not intact (" + faults + ")").c_str());
}

void unit_reporter::note(const unit_state &s, const char *unit_path) {
  // The reporter starts with both channels ok and the mirror intact, so the first check reports
  // only drives that are not working and a broken mirror.
  const bool first = !checked_;
  checked_ = true;
  serial_ = s.serial;
  path_ = unit_path != nullptr ? unit_path : "";
  for (const channel_view &ch : s.channels) {
    // Channel number 2 uses slot 1; every other number shares slot 0.
    channel_state &before = channels_[ch.number == 2 ? 1 : 0];
    if (ch.state != before) note_channel(ch);
    before = ch.state;
  }
  // Channels are reported before the mirror, so the hook's queue holds the cause first.
  const bool intact = s.intact();
  if (intact != intact_) note_mirror(s, first);
  intact_ = intact;
  flush();
}

void unit_reporter::reach(syslog_severity severity, const char *word, const char *what) {
  report(severity, event(word, what));
  flush();
}

void unit_reporter::lost(const char *what) { reach(syslog_severity::warning, "unit-lost", what); }
void unit_reporter::back(const char *what) { reach(syslog_severity::notice, "unit-back", what); }

void note_unit_state(const unit_state &s, const char *unit_path) { reporter.note(s, unit_path); }
void note_unit_lost(const char *what) { reporter.lost(what); }
void note_unit_back(const char *what) { reporter.back(what); }

void note_mail_result(int result, const char *to) {
  if (result == EMAIL_SENT) {
    ++delivered;
    last_mail_failure.clear();
    const std::string text = std::string("status mail sent to ") + to;
    report_state_change(syslog_severity::info, text.c_str());
    return;
  }
  // The address is left out when to is empty, giving "status mail not sent: " followed by
  // last_email_error().
  const std::string text =
      std::string("status mail") + (to[0] != '\0' ? std::string(" to ") + to : "") + " not sent: " + last_email_error();
  // A failure identical to the last one is dropped. A delivery clears it, so the same failure
  // after a success is reported again.
  if (text == last_mail_failure) return;
  last_mail_failure = text;
  // Failures go only to syslog, not to the application log.
  send_syslog(syslog_severity::err, text.c_str());
}

uint64_t mails_delivered() { return delivered; }

}  // namespace kx7::mon
