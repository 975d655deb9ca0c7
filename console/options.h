// The option menus that change the unit's stored settings, and the
// restores of its factory settings.
#pragma once

#include "link/kx7.h"

namespace kx7::console {

// Group menus.
void startup_options_menu(_kx7info *info);
void buzzer_options_menu(_kx7info *info);
void raid_unit_options_menu(_kx7info *info);

// Choice menus: one configuration field each.
void ser_port_opt_menu(_kx7info *info);
void im_cp_type_menu(_kx7info *info);
void lz_drv_delay_menu(_kx7info *info);
void log_info_menu(_kx7info *info);
void buzzer_mode_ctr_menu(_kx7info *info);
void time_off_start_menu(_kx7info *info);
void beep_tm_menu(_kx7info *info, int which);         // 1: beep on time, 0: beep off time
void beep_start_bad_menu(_kx7info *info, int which);  // 1: drive failed, 2: single mode

// Number menus.
void set_cp_percent_menu(_kx7info *info);
void set_reject_count_menu(_kx7info *info);
void set_rbld_release_tm(_kx7info *info);

// Restores.
void restore_startup_defaults(_kx7info *info);
void restore_buzzer_defaults(_kx7info *info);
void restore_raid_unit_defaults(_kx7info *info);
void restore_all_factory_defaults(_kx7info *info);

}  // namespace kx7::console
