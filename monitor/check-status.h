// One status check of the monitor and the mail decisions it makes.
#pragma once

#include <cstdint>

#include "link/kx7.h"
#include "mail/email-opts.h"
#include "unit/unit-state.h"

namespace kx7::mon {

class unit_watch;

// State kept for the life of the process.
extern int32_t last_status;       // the previous completed check: 1 failed, 0 intact
extern _email_opts last_options;  // the options when the schedule was last set

// 1 when the mirror is not intact (not in mirror mode, data not identical,
// or a drive failed or missing), else 0.
int get_current_kx7_status(const unit_state &state);

enum class check_result {
  checked,    // the mirror was read (and mailed about as the options say)
  unit_lost,  // the unit is no longer where it was found: search again
  stopping,   // a stop signal came while the unit did not answer
};

// Reads the mirror state (retrying every second while the unit does not
// answer), decodes it once into *state, reports its changes (state-events.h)
// and mails as the options say: at a new failure when once only is set, at
// the interval or daily time while it lasts, and once more when it ends
// after a mail went out. An alert and a "restored" mail each wait for the
// hold-down after the last one of their kind. *state is set only when the
// result is `checked`.
check_result check_stat(_kx7info *dev, unit_watch *watch, unit_state *state);

}  // namespace kx7::mon
