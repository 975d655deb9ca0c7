// Mail from the monitor: one status mail with a given opening, and the
// back-off for an alert that could not be delivered.
#pragma once

#include "mail/email-opts.h"
#include "link/kx7.h"

namespace kx7::mon {

constexpr const char *MONITOR_SOURCE = "KX7 Monitor";
constexpr const char *RESTORED_OPENING = "Mirror of KX7 unit restored\n";
constexpr const char *UNREACHABLE_OPENING = "KX7 unit not answering for 10 minutes\n";
constexpr const char *REACHABLE_OPENING = "KX7 unit answering again\n";

// Seconds on a clock that setting the time of day does not move.
double monotonic_seconds();

// A mail to deliver until it goes through: retried at 1, 2, 4 ... minutes
// after each failure, never more than 30 minutes apart.
class retry_mail {
 public:
  void start();  // pending and due now
  void sent() { pending_ = false; }
  void cancel() { pending_ = false; }
  void failed(double now);
  bool pending() const { return pending_; }
  bool due(double now) const { return pending_ && now >= next_try_; }

 private:
  bool pending_ = false;
  double next_try_ = 0;
  double delay_ = 0;
};

// send_email_kx7_status with the options' addresses and this opening
// (dev null: no unit to read); logs the delivery. Its result.
int send_monitor_mail(_kx7info *dev, const _email_opts &opts, const char *opening);
// The same after loading the options: -1 when they cannot be loaded.
int load_and_send_monitor_mail(_kx7info *dev, const char *opening);

}  // namespace kx7::mon
