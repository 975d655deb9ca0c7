// The loop shared by every numbered menu.
#include "menu-frame.h"

#include <cstdio>

#include "kb.h"

namespace kx7::console {

namespace {

// Titles and lines carry their own line ends and are printed as given. The flush makes the prompt
// appear before the read.
void draw(const MenuDef &menu) {
  show_header();
  fputs(menu.title, stdout);
  fputs(menu.subtitle, stdout);
  for (const char *line : menu.lines) fputs(line, stdout);
  fputs(menu.prompt, stdout);
  fflush(stdout);
}

// Linear search: with duplicate choices the first item wins, and nullptr means the number is not
// offered.
const MenuItem *find_item(const MenuDef &menu, int choice) {
  for (const MenuItem &item : menu.items)
    if (item.choice == choice) return &item;
  return nullptr;
}

}  // namespace

void say_number_range(int low, int high) { printf("    Please enter a number from %d to %d.\n", low, high); }

void run_menu(const MenuDef &menu, _kx7info *info) {
  for (;;) {
    draw(menu);
    // The default is 0, the value that leaves the menu, matching the [0] in the prompt.
    const int choice = get_number(0);
    if (choice == 0) return;
    // A number with no item does nothing, and the loop redraws.
    if (const MenuItem *item = find_item(menu, choice)) item->action(info);
  }
}

}  // namespace kx7::console
