// Buzzer options: mode, quiet time at start, beep on/off times, beeps at
// start, and their factory defaults.
#include <cstdio>
#include <string>

#include "menu-frame.h"
#include "option-menu.h"
#include "options.h"

namespace kx7::console {

namespace {

// Selector value for beep_tm_menu: 1 picks the On time, and any other value picks the Off time.
constexpr int BEEP_ON = 1;
// Selector value for beep_start_bad_menu: 1 picks the drive-failed setting, and any other value,
// such as the 2 passed below, picks single mode.
constexpr int BEEP_DRIVE_FAILED = 1;

// These wrappers fix the second argument so that the two-argument menus fit the one-argument
// entries that the items table holds.
void beep_on_time_menu(_kx7info *info) { beep_tm_menu(info, 1); }
void beep_off_time_menu(_kx7info *info) { beep_tm_menu(info, 0); }
void beep_drive_failed_menu(_kx7info *info) { beep_start_bad_menu(info, 1); }
void beep_single_mode_menu(_kx7info *info) { beep_start_bad_menu(info, 2); }

}  // namespace

void buzzer_options_menu(_kx7info *info) {
  // Display lines for the menu, numbered to match the items table below; choice 0, Exit, has no
  // entry there.
  static constexpr const char *lines[] = {
      "\t1. Buzzer Mode Control\n",
      "\t2. Time Buzzer Off at Start\n",
      "\t3. Beep On Time\n",
      "\t4. Beep Off Time\n",
      "\t5. Beep at Start if Drive Fails\n",
      "\t6. Beep at Start if Single Mode\n",
      "        7. Restore Defaults\n\n",
      "        0. Exit\n",
  };
  static constexpr MenuItem items[] = {
      {1, buzzer_mode_ctr_menu},   {2, time_off_start_menu},   {3, beep_on_time_menu},
      {4, beep_off_time_menu},     {5, beep_drive_failed_menu}, {6, beep_single_mode_menu},
      {7, restore_buzzer_defaults},
  };
  // The title, the select prompt, the lines, the input prompt and the item table travel together
  // as one frame to run_menu.
  run_menu({"    Buzzer Options\n", SELECT_OPTION_LINE, lines, "     Enter choice [0]:", items}, info);
}

void buzzer_mode_ctr_menu(_kx7info *info) {
  static constexpr const char *lines[] = {"\t1. Disable\n", "\t2. Beep Continously\n", "\t3. Beep On/Off\n\n"};
  // The 1 matches the number of the first listed choice; time_off_start_menu passes 0 because its
  // list starts at "0. Disabled".
  run_choice_menu(info, {"    Buzzer Mode Control\n", lines, setting_id::buzzer_mode, 1, "\n    Buzzer Mode Control set to ", ".\n"});
}

void time_off_start_menu(_kx7info *info) {
  static constexpr const char *lines[] = {
      "\t0. Disabled\n",  "\t1. 1 Minute\n",  "\t2. 2 Minutes\n",    "\t3. 3 Minutes\n",
      "\t4. 4 Minutes\n", "\t5. 5 Minutes\n", "\t6. 6 Minutes\n\n",
  };
  run_choice_menu(info, {"    Time Buzzer Off At Start\n", lines, setting_id::buzzer_off_at_start, 0,
                         "\n    Time Buzzer Off At Start set to ", ".\n"});
}

void beep_tm_menu(_kx7info *info, int which) {
  // Both beep_on_time_menu and beep_off_time_menu show the same four durations; only the setting
  // they write differs.
  static constexpr const char *lines[] = {
      "\t1. 1 Seconds\n", "\t2. 2 Seconds\n", "\t3. 5 Seconds\n", "\t4. 10 Seconds\n\n"};
  const bool on = which == BEEP_ON;
  const std::string word = on ? "On" : "Off";
  // The title and the confirmation are built on each call, so the Off menu reads "Beep Off time"
  // and then stores to beep_off_time.
  run_choice_menu(info, {"    Beep " + word + " time\n", lines, on ? setting_id::beep_on_time : setting_id::beep_off_time, 1,
                         "\n    Beep " + word + " time set to ", ".\n"});
}

void beep_start_bad_menu(_kx7info *info, int which) {
  static constexpr const char *lines[] = {"\t1. Disabled\n", "\t2. Enabled\n\n"};
  const bool failed = which == BEEP_DRIVE_FAILED;
  const std::string cond = failed ? "Drive Failed" : "in Single Mode";
  // The condition text serves both the title and the confirmation; which==1 chooses
  // beep_if_drive_failed.
  run_choice_menu(info, {"    Beep at start if " + cond + "\n", lines,
                         failed ? setting_id::beep_if_drive_failed : setting_id::beep_if_single_mode, 1,
                         "\n    Beep at start if " + cond + " time set to ", ".\n"});
}

void restore_buzzer_defaults(_kx7info *info) {
  // Restores the whole buzzer group at once, after a yes/no prompt whose [y/N] marks No as the
  // default, and then reports either success or failure.
  run_group_restore(info, {DEFAULTS_BUZZER,
                           "\tDo you want to restore the default Buzzer settings?[y/N]: ",
                           "    Buzzer Options reset to factory default values\n",
                           "    Unable to reset default Buzzer settings.\n"});
}

}  // namespace kx7::console
