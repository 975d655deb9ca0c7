// The monitor's changes of state (unit found or lost, a drive failed or
// back, mirror broken or restored, a mail sent or failed): each goes to the
// application log and to syslog, so a site's log shipping sees them, and
// the changes of the unit also to the administrator's alert hook.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "alert-hook.h"
#include "syslog.h"
#include "unit/unit-state.h"

namespace kx7::mon {

// Into the application log (source "KX7 Monitor") and to syslog.
void report_state_change(syslog_severity severity, const char *message);

// What the monitor last reported of the unit, and the changes it reports.
// The first check reports each drive that is not working and a mirror not
// intact; after it, every change. Each change is one log and syslog line
// and one run of the alert hook (the runs of one check in turn), a drive's
// before the mirror's (the cause first):
//   drive-failed    "channel 2 failed: MODEL, serial number SERIAL"
//   drive-absent    "channel 2 absent"
//   drive-working   "channel 2 working: MODEL, serial number SERIAL"
//   mirror-broken   "channel 2 failed; mirror not intact"
//   mirror-restored "mirror restored: DATA IS IDENTICAL"
//   unit-lost, unit-back  the unit watch's words
// A change of the mirror after the first check also goes, with its reason,
// into the list the next mail gives (`changes`, monitor-mail.h).
class unit_reporter {
 public:
  // The unit as a check just decoded it, reached at unit_path.
  void note(const unit_state &s, const char *unit_path);
  // The unit stopped answering (or is not found), or answers again.
  void lost(const char *what);
  void back(const char *what);

 private:
  void note_channel(const channel_view &ch);
  void note_mirror(const unit_state &s, bool first);
  void reach(syslog_severity severity, const char *word, const char *what);
  // Logs the change now; its hook runs at flush, with the others of the check.
  void report(syslog_severity severity, const hook_event &e);
  void flush();
  hook_event event(const char *word, const std::string &message) const;

  bool checked_ = false;
  bool intact_ = true;
  std::array<channel_state, CHANNELS> channels_{channel_state::ok, channel_state::ok};
  std::string serial_;  // the unit's, as last read
  std::string path_;
  std::vector<hook_event> pending_;
};

// The monitor's one reporter.
void note_unit_state(const unit_state &s, const char *unit_path);
void note_unit_lost(const char *what);
void note_unit_back(const char *what);

// A status mail's result (send_email_kx7_status): a delivered one is
// reported and counted; a failure goes to syslog (the application log has
// it under "Email error"), each distinct failure once until a mail goes through.
void note_mail_result(int result, const char *to);

// Status mails delivered since the monitor started.
uint64_t mails_delivered();

}  // namespace kx7::mon
