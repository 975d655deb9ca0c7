#include "unit-watch.h"

#include "alert-hook.h"
#include "app/app-log.h"
#include "metrics.h"
#include "state-events.h"

namespace kx7::mon {

void unit_watch::failed(_kx7info *dev, const char *what) {
  const double now = monotonic_seconds();
  write_unit_down_metrics();
  reap_alert_hooks();  // the main loop does not come by while the unit is away
  if (!failing_) {
    failing_ = true;
    since_ = now;
    alert_delivered_ = false;
    alert_.cancel();
    note_unit_lost(what);
    // The link has logged this failure's own reason; the next ones would
    // only repeat it every few seconds.
    set_device_error_logging(0);
  }
  if (alert_delivered_ || now - since_ < UNREACHABLE_ALERT_SECONDS) return;
  _email_opts opts;
  if (!load_enabled_options(&opts)) return;
  if (!alert_.pending()) alert_.start();
  if (!alert_.due(now)) return;
  if (send_monitor_mail(dev, opts, UNREACHABLE_OPENING) == 0) {
    alert_.sent();
    alert_delivered_ = true;
  } else {
    alert_.failed(monotonic_seconds());
  }
}

void unit_watch::answered(_kx7info *dev, const char *what) {
  if (!failing_) return;
  failing_ = false;
  alert_.cancel();
  set_device_error_logging(1);
  note_unit_back(what);
  _email_opts opts;
  if (alert_delivered_ && load_enabled_options(&opts)) send_monitor_mail(dev, opts, REACHABLE_OPENING);
  alert_delivered_ = false;
}

}  // namespace kx7::mon
