// Which program the monitor runs on each change of state, and for how long
// at most. The environment names it (KX7MON_HOOK, KX7MON_HOOK_SECONDS, as
// the packaged service passes them), else the file "kx7mon-settings" in the
// data directory:
//   # comment
//   ALERT_HOOK=/usr/local/sbin/kx7-alert
//   ALERT_HOOK_SECONDS=30
// The monitor runs as root, so neither the file nor the program may be
// writable by anyone but their owner, who must be root or the user the
// monitor runs as, and the program is named by an absolute path.
#pragma once

#include <string>

namespace kx7::mon {

constexpr const char *MONITOR_SETTINGS_NAME = "kx7mon-settings";
constexpr double DEFAULT_HOOK_SECONDS = 30;
constexpr double MAX_HOOK_SECONDS = 3600;

struct hook_setting {
  std::string path;  // empty: no hook
  double seconds = DEFAULT_HOOK_SECONDS;
};

// Parses the settings file's text (ALERT_HOOK, ALERT_HOOK_SECONDS; other keys
// are left for others). False with *why for a time limit that is not one.
bool parse_hook_setting(const std::string &text, hook_setting *out, std::string *why);

// The setting now: the environment's over the file's. True with *out (its
// path empty when no hook is named); false with *why when what is named
// must not be run (a relative path, a program or file others may change, no
// such program, a time limit that is not one).
bool load_hook_setting(hook_setting *out, std::string *why);

// Empty when path names a program the monitor may run, else why not.
std::string check_hook_program(const std::string &path);

}  // namespace kx7::mon
