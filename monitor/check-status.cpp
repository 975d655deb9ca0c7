#include "check-status.h"

#include <string>

#include "app/app-log.h"
#include "mail/email-report.h"
#include "mail/email-schedule.h"
#include "metrics.h"
#include "monitor-mail.h"
#include "source.h"
#include "state-events.h"
#include "stop-signal.h"
#include "unit-watch.h"

namespace kx7::mon {

int32_t last_status = 0;
_email_opts last_options{};

namespace {

constexpr double READ_RETRY_SECONDS = 1;
constexpr const char *UNREADABLE = "unable to read the KX7 unit's status; retrying every second";

retry_mail failure_alert;    // the once-only alert, until it is delivered
retry_mail restored_notice;  // "restored", once a reported failure has ended
bool failure_reported = false;
double alert_sent_at = -MAIL_HOLD_DOWN_SECONDS;     // monotonic seconds of the last alert delivered
double restored_sent_at = -MAIL_HOLD_DOWN_SECONDS;  // ... and of the last "restored"

// The array buffer, however long the unit takes to answer, unless it is
// gone from where it was found or the monitor is asked to stop. Every
// non-zero result is a failed read: a reply the unit never processed is
// not data.
check_result read_status(_kx7info *dev, unit_watch *watch) {
  // With metrics on, the configuration first (it holds a part of each
  // channel's error count): the array read after it leaves its reply's copy
  // counts in the record for the decode. A failed read keeps it as it was;
  // whether the unit answers is the status read's to say.
  if (metrics_on()) read_buffers(dev, BUFF_CONFIG);
  while (read_buffers(dev, BUFF_ARRAY) != 0) {
    if (stop_signal() != 0) return check_result::stopping;
    if (!kx7_unit_present(dev)) {
      const std::string what = std::string("the KX7 unit at ") + dev->path + " is gone; searching for it again";
      if (watch->failing()) write_kx7_app_log(MONITOR_SOURCE, what.c_str());  // else failed() logs it
      watch->failed(dev, what.c_str());
      return check_result::unit_lost;
    }
    watch->failed(dev, UNREADABLE);
    pause_seconds(READ_RETRY_SECONDS);
  }
  watch->answered(dev, "the KX7 unit answers again");
  return check_result::checked;
}

void try_failure_alert(_kx7info *dev, const _email_opts &opts) {
  const double now = monotonic_seconds();
  if (send_monitor_mail(dev, opts, STATUS_OPENING) == 0) {
    failure_alert.sent();
    failure_reported = true;
    alert_sent_at = now;
  } else {
    failure_alert.failed(now);
  }
}

void mirror_intact(_kx7info *dev) {
  failure_alert.cancel();
  if (failure_reported) {
    failure_reported = false;
    restored_notice.start();
    restored_notice.hold_until(restored_sent_at + MAIL_HOLD_DOWN_SECONDS);
  }
  const double now = monotonic_seconds();
  if (!restored_notice.due(now)) return;
  if (load_and_send_monitor_mail(dev, RESTORED_OPENING, RESTORED_SUBJECT_MARKER) == 0) {
    restored_notice.sent();
    restored_sent_at = now;
  } else {
    restored_notice.failed(now);
  }
}

}  // namespace

int get_current_kx7_status(const unit_state &state) { return state.intact() ? 0 : 1; }

check_result check_stat(_kx7info *dev, unit_watch *watch, unit_state *state) {
  if (next_email_time == 0) clear_email_options(&last_options);
  if (const check_result read = read_status(dev, watch); read != check_result::checked) return read;
  *state = decode_unit_state(dev);  // the one decode of this check
  const int status = get_current_kx7_status(*state);
  note_unit_state(*state, dev->path);
  if (status == 0) {
    mirror_intact(dev);
    last_status = 0;
    return check_result::checked;
  }
  _email_opts loaded;
  if (load_email_options(&loaded) != 0) return check_result::checked;
  // A new or changed set of options (re)starts the schedule from now.
  if (compare_email_options(&loaded, &last_options) == 0) {
    set_next_email_time(&loaded);
    copy_email_options(&last_options, &loaded);
  }
  restored_notice.cancel();
  if (loaded.once_only == 1 && last_status == 0) {
    // A failure that comes back within the hold-down waits for its end;
    // what happened meanwhile goes into that mail.
    failure_alert.start();
    failure_alert.hold_until(alert_sent_at + MAIL_HOLD_DOWN_SECONDS);
  }
  if (failure_alert.due(monotonic_seconds())) try_failure_alert(dev, loaded);
  if (!(loaded.once_only == 1 && last_status == 0)) {
    if (loaded.interval_index == INTERVAL_DISABLED) return check_result::checked;
    if (is_time_to_send_email(&loaded) && send_monitor_mail(dev, loaded, STATUS_OPENING) == 0)
      failure_reported = true;
  }
  last_status = status;
  return check_result::checked;
}

}  // namespace kx7::mon
