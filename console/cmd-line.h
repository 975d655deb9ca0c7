// Console start-up checks and the command-line mode for scripts.
#pragma once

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
  int32_t log;          // a device log to dump (log_id), 0 for none
  const char *out_path; // where --log writes, nullptr for standard output
  int32_t check_hex;            // "--check-hex FILE": read and check a HEX file only
  int32_t upgrade;              // "--upgrade FILE": upgrade the firmware without menus
  const char *check_hex_file;
  const char *upgrade_file;
  int32_t check;                // "--check": one line for a monitoring system
  const char *get_name;         // "--get NAME": a setting's key or "all"
  setting_changes changes;      // every "--set NAME=VALUE"
};

int checkInstallDirectory();
int run_cmd_line_mode(_kx7info *info, int argc, char **argv);
const char *get_next_argument(int argc, char **argv);
void parse_cmd_line(int argc, char **argv, _cmd_opts *opts);
int execute_commands(_kx7info *info, const _cmd_opts *opts);
[[noreturn]] void usage(const char *name);
int console_main(int argc, char **argv);
// The command line holds option (not as the value of another option).
bool wants_option(int argc, char **argv, const char *option);

}  // namespace kx7::console
