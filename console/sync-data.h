// The console's mirror copy screen.
#pragma once

#include <cstdint>

#include "kx7.h"

namespace kx7 {

void sync_data(_kx7info *info);
void update_backup(_kx7info *info);
void check_cancel(_kx7info *info);
void set_backup_start_time();
void show_time_rem(uint64_t done, uint64_t total);
double get_tot_gigs_to_copy(const _kx7info *info, int percent);
int write_app_config_file();

}  // namespace kx7
