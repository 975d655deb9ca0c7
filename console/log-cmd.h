// `kx7-console --log NAME [--out FILE]`: one device log's hex dump for
// scripts, on standard output or into a file.
#pragma once

#include <vector>

#include "logs/device-logs.h"
#include "link/kx7.h"

namespace kx7::console {

constexpr int LOG_EXIT_EMPTY = 2;    // the log holds no entries
constexpr int LOG_EXIT_PARTIAL = 3;  // written, but some blocks could not be read

// The device log a script names (cp-cmp, event, write, host-err, ch-err);
// LOG_APPLICATION (0) for any other name.
log_id log_id_from_script_name(const char *name);
// The script names, for messages.
const char *script_log_names();
// The script names one by one.
std::vector<const char *> script_log_name_list();
// Reads the log and writes its dump to out_path (nullptr: standard output);
// the exit status.
int write_log_for_script(_kx7info *info, log_id id, const char *out_path);

}  // namespace kx7::console
