// Mail from the monitor: one status mail with a given opening, the
// back-off for an alert that could not be delivered, the hold-down that
// keeps a flapping mirror from sending a storm, and the changes of the
// mirror that the next mail tells.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "mail/email-opts.h"
#include "link/kx7.h"

namespace kx7::mon {

constexpr const char *RESTORED_OPENING = "Mirror of KX7 unit restored\n";
constexpr const char *UNREACHABLE_OPENING = "KX7 unit not answering for 10 minutes\n";
constexpr const char *REACHABLE_OPENING = "KX7 unit answering again\n";
// Put before the subject of the "restored" mail, so that it reads as good
// news in a list of alerts.
constexpr const char *RESTORED_SUBJECT_MARKER = "[RESTORED] ";

// At most one alert and one "restored" mail in this many seconds.
constexpr double MAIL_HOLD_DOWN_SECONDS = 600;

// Seconds on a clock that setting the time of day does not move.
double monotonic_seconds();

// A mail to deliver until it goes through: retried at 1, 2, 4 ... minutes
// after each failure, never more than 30 minutes apart.
class retry_mail {
 public:
  void start();  // pending and due now
  // Not due before `when` (the hold-down after the last mail of its kind).
  void hold_until(double when);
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

// The mirror's changes (with their times) not told in a mail yet. When it
// changed more than once since the last mail (a failure that came and went
// within the hold-down), the next mail lists the changes; a delivered mail
// clears them.
class mirror_changes {
 public:
  void add(const char *what);
  void clear();
  // The opening followed by the earlier changes, if any.
  std::string opening(const char *opening) const;

 private:
  static constexpr size_t KEPT = 20;  // the latest ones; older ones are counted
  std::vector<std::string> lines_;
  size_t dropped_ = 0;
};
extern mirror_changes changes;

// send_email_kx7_status with the options' addresses and this opening and
// the untold changes (dev null: no unit to read), the subject (the default
// one when none is set) after subject_marker; logs the delivery. Its result.
int send_monitor_mail(_kx7info *dev, const _email_opts &opts, const char *opening, const char *subject_marker = "");
// The same after loading the options: -1 when they cannot be loaded.
int load_and_send_monitor_mail(_kx7info *dev, const char *opening, const char *subject_marker = "");

// The subject a monitor mail goes out with: the options' (or the default)
// after the marker.
std::string monitor_mail_subject(const _email_opts &opts, const char *subject_marker);
// Loads the options; true when they could be read and the monitor's mails
// are enabled (once only, or an interval or daily time).
bool load_enabled_options(_email_opts *opts);

}  // namespace kx7::mon
