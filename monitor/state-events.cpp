#include "state-events.h"

#include <string>

#include "app/app-log.h"
#include "mail/email-send.h"
#include "monitor-mail.h"
#include "unit/unit-state.h"

namespace kx7::mon {

namespace {

enum class mirror_seen { unknown, intact, broken };

mirror_seen last_mirror = mirror_seen::unknown;
uint64_t delivered = 0;
std::string last_mail_failure;  // reported since the last delivery

// "DATA NOT IDENTICAL, channel 2 failed"
std::string mirror_words(const unit_state &s) {
  std::string out = s.mirror_status;
  for (const channel_view &ch : s.channels)
    if (!ch.present()) out += ", channel " + std::to_string(ch.number) + " " + channel_state_name(ch.state);
  if (s.copy_running) out += ", mirror copy running";
  if (s.copy_pending) out += ", mirror copy pending";
  return out;
}

}  // namespace

void report_state_change(syslog_severity severity, const char *message) {
  write_kx7_app_log(MONITOR_SOURCE, message);
  send_syslog(severity, message);
}

void note_mirror_state(const _kx7info *dev) {
  const unit_state s = decode_unit_state(dev);
  const mirror_seen now = s.intact() ? mirror_seen::intact : mirror_seen::broken;
  const mirror_seen before = last_mirror;
  last_mirror = now;
  if (now == before || (before == mirror_seen::unknown && now == mirror_seen::intact)) return;
  const std::string text = (now == mirror_seen::broken ? "mirror not intact: " : "mirror restored: ") + mirror_words(s);
  report_state_change(now == mirror_seen::broken ? syslog_severity::crit : syslog_severity::notice, text.c_str());
}

void note_mail_result(int result, const char *to) {
  if (result == EMAIL_SENT) {
    ++delivered;
    last_mail_failure.clear();
    const std::string text = std::string("status mail sent to ") + to;
    report_state_change(syslog_severity::info, text.c_str());
    return;
  }
  const std::string text =
      std::string("status mail") + (to[0] != '\0' ? std::string(" to ") + to : "") + " not sent: " + last_email_error();
  if (text == last_mail_failure) return;
  last_mail_failure = text;
  send_syslog(syslog_severity::err, text.c_str());
}

uint64_t mails_delivered() { return delivered; }

}  // namespace kx7::mon
