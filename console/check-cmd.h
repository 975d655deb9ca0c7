// kx7-console --check: one line in the convention monitoring systems share
// for their check plugins ("KX7 OK - ...", then "|" and performance data)
// and its exit status, 0 OK, 1 WARNING, 2 CRITICAL, 3 UNKNOWN.
#pragma once

#include <string>

#include "cmd-line.h"
#include "link/kx7.h"
#include "unit/unit-state.h"

namespace kx7::console {

enum check_status { CHECK_OK = 0, CHECK_WARNING = 1, CHECK_CRITICAL = 2, CHECK_UNKNOWN = 3 };

struct check_result {
  int status;
  std::string line;  // without its line end
};

// The verdict on a unit as decoded, first rule that holds: a failed or
// absent drive is CRITICAL; a copy running or pending WARNING; a mirror not
// identical or not in mirror mode CRITICAL; an error counter above 0
// WARNING; else OK.
check_result evaluate_check(const unit_state &s);

// --check on a found unit: reads its state and prints the line; the exit status.
int check_command(_kx7info *info);

// The console's way on for a command line that asks for --check, once the
// command line is settled: every refusal before the unit is read (not root,
// no HOME, no installation, no unit) is one UNKNOWN line with status 3,
// never a prompt. The exit status.
int check_main(const _cmd_opts *opts);

}  // namespace kx7::console
