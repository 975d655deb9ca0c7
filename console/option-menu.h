// The families of option screens: pick one of a list, enter a number, or
// restore a group of factory settings. Each setting change is a
// read-modify-write of the whole configuration buffer.
#pragma once

#include <span>
#include <string>

#include "kx7.h"

namespace kx7 {

// How a choice number is kept in its configuration field.
enum class choice_coding {
  from_one,    // lines numbered from 1; stores choice - 1
  from_zero,   // lines numbered from 0; stores the choice
  minutes_ms,  // 16-bit milliseconds: choice x 60000, low 16 bits kept
};

struct ChoiceMenu {
  std::string title;                   // whole line, with its line end
  std::span<const char *const> lines;  // the choice lines as printed
  int field;                           // configuration buffer offset
  choice_coding coding;
  std::span<const char *const> names;  // value names, first choice first
  std::string confirm_prefix;          // confirmation up to the value name
  const char *confirm_suffix;          // and after it
};

struct NumberMenu {
  const char *title;   // whole line, with its line end
  const char *name;    // as named in the confirmation
  int field;           // one configuration byte
  int low;
  int high;
  bool copy_percent;   // shows the gigabytes to copy; a stored 0 means 100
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

// The default offered for a stored value, and the value stored for a choice.
int choice_from_stored(const unsigned char *config, int field, choice_coding coding);
void store_choice(unsigned char *config, int field, choice_coding coding, int choice);

}  // namespace kx7
