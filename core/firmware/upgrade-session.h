// One firmware upgrade of one unit, from the user's yes to its end, for
// every front end:
// - the unit's upgrade lock is held throughout, so no second upgrade of
//   the same unit (from any program, over either transport) runs meanwhile:
//   it is refused at once, before the monitor is touched;
// - the monitor is stopped before the first command and started again
//   however the upgrade ends (monitor_pause);
// - how the upgrade ended reaches the application log also when a signal
//   or exit() ends the program first.
#pragma once

#include <memory>
#include <string>

#include "base/fatal-signals.h"
#include "base/unique-fd.h"
#include "firmware/flash-monitor.h"
#include "firmware/flash-upgrade.h"
#include "link/kx7.h"

namespace kx7 {

class upgrade_session {
 public:
  // Takes the lock of the unit named by the serial number in info's
  // configuration buffer (read just before), then stops the monitor.
  explicit upgrade_session(const _kx7info *info);
  // Ends the session as finish() does, when it has not.
  ~upgrade_session();
  upgrade_session(const upgrade_session &) = delete;
  upgrade_session &operator=(const upgrade_session &) = delete;

  // False when the upgrade must not run: nothing was stopped; refusal()
  // says why (as shown, and logged).
  bool active() const { return active_; }
  const std::string &refusal() const { return refusal_; }
  // What upgrade_firmware must keep up to date for this session.
  flash_unit_state *unit_state();
  // The front end has shown and logged how the upgrade ended: starts the
  // monitor again and lets the lock go. As monitor_pause::resume.
  int finish(std::string *why = nullptr);

 private:
  bool take_lock(const _kx7info *info);

  unique_fd lock_;
  std::unique_ptr<monitor_pause> monitor_;
  std::unique_ptr<fatal_signal_hook> hook_;
  bool active_ = false;
  std::string refusal_;
};

}  // namespace kx7
