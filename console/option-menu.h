// The families of option screens: pick one of a list, enter a number, or
// restore a group of factory settings. A screen shows the settings as one
// read found them; the value chosen is written by the core's write rule,
// which reads the unit again first, so a change made meanwhile elsewhere is
// kept.
#pragma once

#include <span>
#include <string>

#include "link/kx7.h"
#include "unit/settings.h"

namespace kx7::console {

// A choice menu shows the setting's choices as numbered lines; the number
// typed is the choice's place plus the number of the first line.
struct ChoiceMenu {
  std::string title;                   // whole line, with its line end
  std::span<const char *const> lines;  // the choice lines as printed
  setting_id id;
  int first_line;                      // 0 or 1
  std::string confirm_prefix;          // confirmation up to the choice's name
  const char *confirm_suffix;          // and after it
};

struct NumberMenu {
  const char *title;   // whole line, with its line end
  const char *name;    // as named in the confirmation
  setting_id id;       // the copy percentage also shows its gigabytes
};

struct RestoreDef {
  int group;
  const char *question;
  const char *success;
  const char *failure;
};

void run_choice_menu(_kx7info *info, const ChoiceMenu &menu);
void run_number_menu(_kx7info *info, const NumberMenu &menu);
void run_group_restore(_kx7info *info, const RestoreDef &restore);

}  // namespace kx7::console
