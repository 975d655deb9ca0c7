// The console's firmware upgrade: the Tools screen, its download offer,
// and the command-line actions --check-hex and --upgrade.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "firmware/flash-upgrade.h"
#include "link/kx7.h"

namespace kx7::console {

// Tools "2. Firmware Upgrade".
void fw_upgrade_screen(_kx7info *info);

// True when path names an existing regular file; otherwise prints why and
// waits for Enter.
bool is_valid_file(const char *path);
// Why path cannot be flashed ("" when it is a regular file), as printed.
std::string file_problem(const char *path);

// "    N% completed".
void update_firmware_progress(int total, int done);
// "    Time elapsed: m:ss   Time remaining: m:ss" for a progress report.
std::string flash_time_line(const flash_progress &progress);

// What the screen shows and asks during an upgrade from path: a screen per
// block, Esc with the cancel question, each failure with a wait for Enter.
flash_callbacks console_flash_callbacks(const char *path);

// Offers the current firmware from the FTP server; 0 with the local path of
// the downloaded HEX file in path (size bytes), -1 when nothing was fetched
// (after saying why, unless the user declined, and emptying the keyboard
// buffer before that: the path prompt follows).
int get_fw_hex_file_from_ftp(_kx7info *info, char *path, size_t size);

// Prints and logs how an upgrade ended; on success the closing text is
// printed only when show_success is set.
void report_upgrade_result(int result, bool unvalidated, bool show_success);

// The status of an upgrade the user cancelled, also by Ctrl-C at the
// cancel question (the program then ends with it).
constexpr int EXIT_UPGRADE_CANCELLED = 1;
// run_confirmed_upgrade's result when the upgrade was not started.
constexpr int UPGRADE_REFUSED = -2;
enum class upgrade_view { screen, script, script_verbose };

// Once the file is read and before each block: Esc asks whether to cancel;
// yes, or Ctrl-C, cancels.
bool ask_cancel(flash_phase phase);
// Ctrl-C (or the end of input) answered the last upgrade's cancel question.
bool upgrade_cancelled_by_break();

// The upgrade from path once the user said yes, in an upgrade session (one
// upgrade per unit, the monitor stopped meanwhile); how it ended is shown
// and logged. The result of upgrade_firmware, or UPGRADE_REFUSED (why is
// shown) when another upgrade of the unit runs.
int run_confirmed_upgrade(_kx7info *info, const char *path, const flash_callbacks &cb, upgrade_view view);

// Command-line actions; each returns the exit status.
int check_hex_command(const char *file);
int upgrade_command(_kx7info *info, const char *file, bool verbose);

}  // namespace kx7::console
