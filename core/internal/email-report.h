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

}  // namespace kx7
