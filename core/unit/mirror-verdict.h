// Whether the mirror holds, and why not, in words a person can act on: the
// alert mails, the monitor's log and syslog lines and its hook all say the
// same thing. The cause comes first: a failed drive is named before the
// unit's own mirror words (which may still say "DATA IS IDENTICAL").
#pragma once

#include <string>
#include <vector>

#include "unit/unit-state.h"

namespace kx7 {

// Why the mirror is not intact, cause first: each failed or absent channel
// ("channel 2 failed"), then the unit's mirror words when they say not
// intact, with a copy under way after them ("DATA NOT IDENTICAL (mirror copy
// running, 45% done)"). Empty when the mirror is intact.
std::vector<std::string> mirror_faults(const unit_state &s);

// The faults joined by ", "; "" when intact.
std::string mirror_fault_text(const unit_state &s);

// "mirror intact", or "mirror not intact: " and the faults.
std::string mirror_verdict(const unit_state &s);

// The drive on a channel as the person at the machine finds it:
// "Zentra ZS500-7K2, serial number ZS5K0042"; "no drive" when the unit
// names none.
std::string drive_identity(const channel_view &ch);

// The first channel that is not working, or nullptr when both are.
const channel_view *first_faulty_channel(const unit_state &s);

}  // namespace kx7
