// The status report's lines, each from the decoded unit state.
#pragma once

#include "mail/email-report.h"
#include "unit/unit-state.h"

namespace kx7 {

// Report lines, each formatted into a caller's line of EMAIL_LINE_SIZE bytes.
void email_get_array_status(const unit_state &s, char *line);
void email_get_array_type(const unit_state &s, char *line);
void email_get_kx7_ser_num(const unit_state &s, char *line);
void email_get_kx7_firm_rev(const unit_state &s, char *line);
void email_get_mirror_stat(const unit_state &s, char *line);
// The time of the last finished copy from `config`: 0 with the line (its
// time, or "None" when the file holds no time yet); -1 with an empty line
// when the file is missing or unreadable (the report leaves the line out).
int email_get_last_image(char *line);
void email_get_ch_model(const unit_state &s, int channel, char *line);
// After the unit's lines: an empty line, then "Verdict:  mirror intact" or
// "Verdict:  mirror not intact: " and why, the cause first.
void email_get_verdict(const unit_state &s, char *line);
// A channel whose drive failed or is absent: "    Channel 2 failed:  " and
// the drive's model and serial number.
void email_get_faulty_channel(const channel_view &ch, char *line);
// The report's lines from "Array Status:" on, for a unit read, appended to a
// message of EMAIL_MESSAGE_SIZE bytes (never past 9999 characters).
void add_unit_lines(const unit_state &s, char *message);

}  // namespace kx7
