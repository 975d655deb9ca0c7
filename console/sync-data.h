// The console's mirror copy screen.
#pragma once

#include <cstdint>
#include <string>

#include "link/kx7.h"
#include "unit/copy-flow.h"

namespace kx7::console {

// Where this program began following the copy: the time and count of the
// first poll after set_backup_start_time.
extern copy_baseline backup_start_time;

// The pause between two polls of the copy screen: one second. Benchmarks
// replace it to run many polls quickly.
extern void (*copy_poll_pause)();

// What sync_data did.
constexpr int SYNC_FOLLOWED = 0;     // a copy was started (or ran) and was followed to its end
constexpr int SYNC_DECLINED = 1;     // the user declined the caution question
constexpr int SYNC_UNREADABLE = -1;  // the unit could not be read; nothing was sent
constexpr int SYNC_NOT_STARTED = -2; // the unit refused the start, or did not answer it and shows no copy
int sync_data(_kx7info *info);
// Follows the running copy to its end. On a terminal each poll redraws the
// screen; into a file or a pipe a line is written only when what it says
// changes.
void update_backup(_kx7info *info);
// Esc: asks what to do and has the follower stop or pause the copy.
void check_cancel(_kx7info *info, copy_follower &follower);
// Begins following: the next poll's time and count are the baseline.
void set_backup_start_time();
void show_time_rem(uint64_t done, uint64_t total);
// Records now as the end of the last copy in the installation's config file.
int write_app_config_file();

// The time-remaining line (with its two line ends) that show_time_rem prints
// after `elapsed` seconds with `done` of `total` sectors copied.
std::string time_rem_text(uint64_t done, uint64_t total, int32_t elapsed);
std::string time_rem_text(const copy_time_left &left);

}  // namespace kx7::console
