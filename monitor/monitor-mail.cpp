#include "monitor-mail.h"

#include <cstdio>

#include "mail/email-report.h"
#include "base/clock.h"
#include "app/app-log.h"
#include "state-events.h"

namespace kx7::mon {

namespace {
constexpr double FIRST_RETRY_SECONDS = 60;
constexpr double MAX_RETRY_SECONDS = 30 * 60;
}  // namespace

double monotonic_seconds() { return static_cast<double>(monotonic_ms()) / 1000.0; }

void retry_mail::start() {
  pending_ = true;
  next_try_ = 0;
  delay_ = FIRST_RETRY_SECONDS;
}

void retry_mail::failed(double now) {
  next_try_ = now + delay_;
  delay_ = delay_ * 2 > MAX_RETRY_SECONDS ? MAX_RETRY_SECONDS : delay_ * 2;
}

int send_monitor_mail(_kx7info *dev, const _email_opts &opts, const char *opening) {
  const int result =
      send_email_kx7_status(dev, opts.from_addr, opts.to_addr, opts.smtp_host, opts.subject, opening);
  note_mail_result(result, opts.to_addr);
  return result;
}

int load_and_send_monitor_mail(_kx7info *dev, const char *opening) {
  _email_opts opts;
  if (load_email_options(&opts) != 0) return -1;
  return send_monitor_mail(dev, opts, opening);
}

}  // namespace kx7::mon
