// Start-up options: serial baud rate, image copy type, lazy drive delay,
// the unit's hardware logs, and their factory defaults.
#include <cstdio>

#include "menu-frame.h"
#include "option-menu.h"
#include "options.h"

namespace kx7::console {

// Each printed line has a matching MenuItem number, and run_menu is handed both, so a label and
// its action must be kept in step by hand.
void startup_options_menu(_kx7info *info) {
  static constexpr const char *lines[] = {
      "\t1. Serial Port Baud Rate\n", "\t2. Image Copy Type\n", "\t3. Lazy Drive Extra Delay\n",
      "\t4. Log Information\n",       "\t5. Restore Defaults\n\n", "\t0. Exit\n",
  };
  // Five actions for the five numbered labels; the "0. Exit" line has no entry here.
  static constexpr MenuItem items[] = {
      {1, ser_port_opt_menu}, {2, im_cp_type_menu},         {3, lz_drv_delay_menu},
      {4, log_info_menu},     {5, restore_startup_defaults},
  };
  run_menu({"    Startup Options\n", SELECT_OPTION_LINE, lines, MENU_PROMPT, items}, info);
}

void ser_port_opt_menu(_kx7info *info) {
  static constexpr const char *lines[] = {"\t1. 9600\n", "\t2. 19200\n", "\t3. 38400\n\n"};
  // The 1 matches the first printed number, "1. 9600"; the lazy delay menu passes 0 because its
  // list starts at "0. No Delay".
  run_choice_menu(info, {"    Serial Port Baud Rate\n", lines, setting_id::baud_rate, 1, "\n    Serial Port BAUD rate set to ", ".\n"});
}

void im_cp_type_menu(_kx7info *info) {
  static constexpr const char *lines[] = {"\t1. Full Copy\n", "\t2. Block Copy\n\n"};
  run_choice_menu(info, {"    Image Copy Type\n", lines, setting_id::image_copy_type, 1, "\n    Copy Type set to ", " copy.\n"});
}

void lz_drv_delay_menu(_kx7info *info) {
  static constexpr const char *lines[] = {
      "\t0. No Delay\n",   "\t1. 1 Second\n",   "\t2. 2 Seconds\n", "\t3. 3 Seconds\n",
      "\t4. 4 Seconds\n",  "\t5. 5 Seconds\n",  "\t6. 6 Seconds\n", "\t7. 7 Seconds\n",
      "\t8. 8 Seconds\n",  "\t9. 9 Seconds\n",  "\t10.10 Seconds\n\n",
  };
  // Eleven lines, 0 to 10 seconds, and the only choice menu here whose first number is 0 rather
  // than 1.
  run_choice_menu(info,
                  {"    Lazy Drive Extra Delay\n", lines, setting_id::lazy_drive_delay, 0, "\n    Lazy Drive Extra Delay set to ", ".\n"});
}

void log_info_menu(_kx7info *info) {
  static constexpr const char *lines[] = {"\t1. Disable\n", "\t2. Enabled\n\n"};
  run_choice_menu(info, {"    KX7 Hardware Logs\n", lines, setting_id::hardware_logs, 1, "\n    KX7 Hardware logs are ", ".\n"});
}

void restore_startup_defaults(_kx7info *info) {
  // Restores only the DEFAULTS_STARTUP group, not DEFAULTS_ALL as the Tools screen does; the three
  // strings are the question, the success line and the failure line.
  run_group_restore(info, {DEFAULTS_STARTUP,
                           "\tDo you want to restore the default Startup settings?[y/N]: ",
                           "    Startup Options reset to factory default values\n",
                           "    Unable to reset default Startup settings.\n"});
}

}  // namespace kx7::console
