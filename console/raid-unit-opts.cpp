// RAID-unit options: percent of the drive to copy, reject count level,
// rebuild release time, and their factory defaults.
#include <cstdio>

#include "menu-frame.h"
#include "option-menu.h"
#include "options.h"

namespace kx7::console {

// The numbers in lines must match the choices in items. 0 returns to the caller through run_menu.
void raid_unit_options_menu(_kx7info *info) {
  static constexpr const char *lines[] = {
      "\t1. Percent of Drive Capacity to Copy\n", "\t2. Reject Count Level\n",
      "\t3. Rebuild Release Time\n",              "\t4. Restore Defaults\n\n",
      "\t0. Exit\n",
  };
  static constexpr MenuItem items[] = {
      {1, set_cp_percent_menu}, {2, set_reject_count_menu}, {3, set_rbld_release_tm},
      {4, restore_raid_unit_defaults},
  };
  run_menu({"    Raid Unit Options\n", SELECT_OPTION_LINE, lines, MENU_PROMPT, items}, info);
}

void set_cp_percent_menu(_kx7info *info) {
  // copy_percent is percent-coded, so its screen asks for a percentage and shows the gigabytes
  // beside it.
  run_number_menu(info, {"    Percent of Drive Capacity to Copy\n", "Copy Percent", setting_id::copy_percent});
}

void set_reject_count_menu(_kx7info *info) {
  // A plain number screen: the second string is the name used in the confirmation.
  run_number_menu(info, {"    Reject Count Level\n", "Reject Count Level", setting_id::reject_count});
}

void set_rbld_release_tm(_kx7info *info) {
  // A plain number screen with a range check taken from the setting table.
  run_number_menu(info, {"    Rebuild Release Time\n", "Rebuild Release Time", setting_id::rebuild_release_time});
}

void restore_raid_unit_defaults(_kx7info *info) {
  // Restores only the RAID-unit group. The question defaults to No, so a bare Enter leaves the
  // settings as they are.
  run_group_restore(info, {DEFAULTS_RAID_UNIT,
                           "   Do you want to restore the default Raid Unit settings?[y/N]: ",
                           "    Raid Unit Options reset to factory default values\n",
                           "    Unable to reset default Raid Unit settings.\n"});
}

}  // namespace kx7::console
