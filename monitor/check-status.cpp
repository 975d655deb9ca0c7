#include "check-status.h"

#include "mail/email-report.h"
#include "mail/email-schedule.h"
#include "unit/unit-state.h"
#include "base/clock.h"
#include "monitor-mail.h"
#include "state-events.h"
#include "unit-watch.h"

namespace kx7::mon {

int32_t last_status = 0;
_email_opts last_options{};

namespace {

constexpr int READ_RETRY_MS = 1000;

retry_mail failure_alert;    // the once-only alert, until it is delivered
retry_mail restored_notice;  // "restored", once a reported failure has ended
bool failure_reported = false;

// The array buffer, however long the unit takes to answer. Every non-zero
// result is a failed read: a reply the unit never processed is not data.
void read_status(_kx7info *dev, unit_watch *watch) {
  while (read_buffers(dev, BUFF_ARRAY) != 0) {
    watch->failed(dev, "unable to read the KX7 unit's status; retrying every second");
    sleep_ms(READ_RETRY_MS);
  }
  watch->answered(dev, "the KX7 unit answers again");
}

void try_failure_alert(_kx7info *dev, const _email_opts &opts) {
  if (send_monitor_mail(dev, opts, STATUS_OPENING) == 0) {
    failure_alert.sent();
    failure_reported = true;
  } else {
    failure_alert.failed(monotonic_seconds());
  }
}

void mirror_intact(_kx7info *dev) {
  failure_alert.cancel();
  if (failure_reported) {
    failure_reported = false;
    restored_notice.start();
  }
  const double now = monotonic_seconds();
  if (!restored_notice.due(now)) return;
  if (load_and_send_monitor_mail(dev, RESTORED_OPENING) == 0)
    restored_notice.sent();
  else
    restored_notice.failed(now);
}

}  // namespace

int get_current_kx7_status(const _kx7info *dev) { return decode_unit_state(dev).intact() ? 0 : 1; }

void check_stat(_kx7info *dev, unit_watch *watch) {
  if (next_email_time == 0) clear_email_options(&last_options);
  read_status(dev, watch);
  const int status = get_current_kx7_status(dev);
  note_mirror_state(dev);
  if (status == 0) {
    mirror_intact(dev);
    last_status = 0;
    return;
  }
  _email_opts loaded;
  if (load_email_options(&loaded) != 0) return;
  // A new or changed set of options (re)starts the schedule from now.
  if (compare_email_options(&loaded, &last_options) == 0) {
    set_next_email_time(&loaded);
    copy_email_options(&last_options, &loaded);
  }
  restored_notice.cancel();
  if (loaded.once_only == 1 && last_status == 0) {
    failure_alert.start();
    try_failure_alert(dev, loaded);
  } else {
    if (failure_alert.due(monotonic_seconds())) try_failure_alert(dev, loaded);
    if (loaded.interval_index == INTERVAL_DISABLED) return;
    if (is_time_to_send_email(&loaded) && send_monitor_mail(dev, loaded, STATUS_OPENING) == 0)
      failure_reported = true;
  }
  last_status = status;
}

}  // namespace kx7::mon
