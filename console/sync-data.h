// The console's mirror copy screen.
#pragma once

#include <cstdint>
#include <string>

#include "unit/copy-state.h"
#include "link/kx7.h"

namespace kx7::console {

// When this program began following the copy (seconds since the epoch).
extern int32_t backup_start_time;
// Set when the user chose to stop the copy; cleared by sync_data.
extern int rbld_stopped_by_user;

// The pause between two polls of the copy screen: one second. Benchmarks
// replace it to run many polls quickly.
extern void (*copy_poll_pause)();

void sync_data(_kx7info *info);
void update_backup(_kx7info *info);
void check_cancel(_kx7info *info);
void set_backup_start_time();
void show_time_rem(uint64_t done, uint64_t total);
// Records now as the end of the last copy in the installation's config file.
int write_app_config_file();

// The time-remaining line (with its two line ends) that show_time_rem prints
// after `elapsed` seconds with `done` of `total` sectors copied.
std::string time_rem_text(uint64_t done, uint64_t total, int32_t elapsed);

}  // namespace kx7::console
