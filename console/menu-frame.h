// The loop shared by every numbered menu: draw, ask, run the chosen action.
#pragma once

#include <span>

#include "link/kx7.h"

namespace kx7::console {

constexpr const char *SELECT_OPTION_LINE = "    Please select from the following options: \n";
constexpr const char *MENU_PROMPT = "\tEnter choice [0]: ";

struct MenuItem {
  int choice;
  void (*action)(_kx7info *info);
};

struct MenuDef {
  const char *title;                    // whole line, with its line end
  const char *subtitle;                 // whole line, with its line end
  std::span<const char *const> lines;   // the choice lines as printed
  const char *prompt;
  std::span<const MenuItem> items;
};

// Said above a prompt asked again because the answer was not a number
// from low to high.
void say_number_range(int low, int high);

// Shows the menu until the user answers 0; any answer that is not one of
// the items draws the menu again.
void run_menu(const MenuDef &menu, _kx7info *info);

}  // namespace kx7::console
