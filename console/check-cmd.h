// kx7-console --check: one line in the convention monitoring systems share
// for their check plugins ("KX7 OK - ...", then "|" and performance data)
// and its exit status, 0 OK, 1 WARNING, 2 CRITICAL, 3 UNKNOWN.
#pragma once

#include <optional>
#include <string>

#include "check-range.h"
#include "cmd-line.h"
#include "link/kx7.h"
#include "unit/unit-state.h"

namespace kx7::console {

enum check_status { CHECK_OK = 0, CHECK_WARNING = 1, CHECK_CRITICAL = 2, CHECK_UNKNOWN = 3 };

constexpr int CHECK_TIMEOUT_DEFAULT_S = 10;  // as monitoring agents wait by default
constexpr int CHECK_TIMEOUT_MAX_S = 3600;

// The thresholds of each channel's error counter (-w, -c). Without -w a
// counter above 0 is a warning; without -c no counter is critical.
struct check_thresholds {
  std::optional<check_range> warning;
  std::optional<check_range> critical;
};

struct check_result {
  int status;
  std::string line;  // without its line end
};

// The verdict on a unit as decoded. The unit's state, first rule that
// holds: a failed or absent drive is CRITICAL; a copy running, pending or
// paused WARNING; a mirror not identical or not in mirror mode CRITICAL;
// an array status that reports a fault or has no name WARNING. The error
// counters, judged by the thresholds, raise that verdict, never lower it.
check_result evaluate_check(const unit_state &s, const check_thresholds &t = {});

// Prints "KX7 UNKNOWN - why"; CHECK_UNKNOWN.
int print_check_unknown(const std::string &why);

// What is wrong with the values of -t, -w and -c, or "" when they are sound.
std::string check_options_problem(const _cmd_opts *opts);

// --check on a found unit: reads its state and prints the line; the exit status.
int check_command(_kx7info *info, const _cmd_opts *opts);

// The console's way on for a command line that asks for --check, once the
// command line is settled: every refusal before the unit is read (not root,
// no HOME, no installation, no unit) is one UNKNOWN line with status 3,
// never a prompt, and so is a run that reaches its time limit (-t) before
// the verdict. The exit status.
int check_main(const _cmd_opts *opts);

}  // namespace kx7::console
