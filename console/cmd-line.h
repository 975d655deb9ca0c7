// Console start-up checks and the command-line mode for scripts.
#pragma once

#include <cstdio>
#include <vector>

#include "link/kx7.h"
#include "settings-cmd.h"

namespace kx7::console {

struct _cmd_opts {
  int32_t verbose;
  int32_t copy;
  int32_t stop;
  int32_t pause;
  int32_t percent;
  int32_t status;  // print the unit's state
  int32_t json;    // ... as one JSON object
  int32_t log;          // a device log to dump (log_id once checked), 0 for none
  const char *log_name; // as given after --log
  const char *out_path; // where --log writes, nullptr for standard output
  int32_t check_hex;            // "--check-hex FILE": read and check a HEX file only
  int32_t upgrade;              // "--upgrade FILE": upgrade the firmware without menus
  const char *check_hex_file;
  const char *upgrade_file;
  int32_t check;                // "--check": one line for a monitoring system
  const char *timeout_text;     // "-t SECONDS": the check's time limit, as given
  const char *warning_text;     // "-w RANGE", "-c RANGE": the check's thresholds of the error counters
  const char *critical_text;
  const char *get_name;         // "--get NAME": a setting's key or "all"
  setting_changes changes;      // every "--set NAME=VALUE"
  int32_t unit;             // "--unit PATH": the unit is there and nowhere else
  const char *unit_path;
  int32_t help;     // -h, --help
  int32_t version;  // --version
};

int checkInstallDirectory();
const char *get_next_argument(int argc, char **argv);
// Sets the flags; stops at -h or --help. An invalid argument: its name
// and the help on standard error, EXIT_USAGE; a missing value: its message
// on standard error, EXIT_USAGE; else GO_ON.
int parse_cmd_line(int argc, char **argv, _cmd_opts *opts);
// What the command line decides before any check of the machine or the
// unit: help, version, an invalid or contradictory command line, and the
// HEX check that needs no unit. GO_ON, or the exit status.
int settle_cmd_line(int argc, char **argv, _cmd_opts *opts);
// Carries out the action with the unit found; the exit status.
int execute_commands(_kx7info *info, const _cmd_opts *opts);
// The help: what the program does, every option, exit statuses, files and
// environment, in the layout man-page tools read.
void usage(const char *name, FILE *out);
// The names of every option the command line takes.
std::vector<const char *> option_names();
// The options and the values the shell may complete (see base/completion-table.h).
void print_completion_table(FILE *out);
int console_main(int argc, char **argv);

}  // namespace kx7::console
