// The families of option screens.
#include "option-menu.h"

#include <cstdio>

#include "unit/copy-state.h"
#include "kb.h"
#include "menu-frame.h"
#include "terminal.h"

namespace kx7::console {

namespace {

void report_read_failure() {
  fputs("Error reading current configuration\n", stdout);
  wait_for_enter();
}

// Writes the changed configuration back; false (and a message) when the
// unit did not take it.
bool write_config(_kx7info *info) {
  if (command_sent(write_buffers(info, BUFF_CONFIG))) return true;
  fputs("\n    Error writting configuration.\n", stdout);
  return false;
}

int ask_choice(_kx7info *info, const ChoiceMenu &menu, const setting &what) {
  const int low = what.low + menu.first_line;
  const int high = what.high + menu.first_line;
  const int def = setting_value(what, info->config_buff) + menu.first_line;
  for (;;) {
    show_header();
    fputs(menu.title.c_str(), stdout);
    fputs(SELECT_OPTION_LINE, stdout);
    for (const char *line : menu.lines) fputs(line, stdout);
    printf("\tEnter Choice[%d]: ", def);
    fflush(stdout);
    const int choice = get_number(def);
    if (choice >= low && choice <= high) return choice - menu.first_line;
  }
}

bool shows_gigabytes(const setting &what) { return what.coding == setting_coding::percent; }

void print_current(const _kx7info *info, const setting &what, int value) {
  if (shows_gigabytes(what)) {
    printf("    Currently set at %d%%, %.1f GB\n\n", value, get_tot_gigs_to_copy(info, value));
    printf("\tEnter Percentage[%d]: ", value);
  } else {
    printf("    Currently set at %d.\n\n", value);
    printf("\tEnter Number[%d]: ", value);
  }
  fflush(stdout);
}

void print_number_set(const _kx7info *info, const NumberMenu &menu, const setting &what, int value) {
  if (shows_gigabytes(what))
    printf("\n    %s set to %d%%, %.1f GB.\n", menu.name, value, get_tot_gigs_to_copy(info, value));
  else
    printf("\n    %s set to %d.\n", menu.name, value);
}

int ask_number(_kx7info *info, const NumberMenu &menu, const setting &what) {
  const int current = setting_value(what, info->config_buff);
  for (;;) {
    show_header();
    fputs(menu.title, stdout);
    print_current(info, what, current);
    const int value = get_number(current);
    if (setting_in_range(what, value)) return value;
  }
}

bool is_yes(int c) { return c == 'y' || c == 'Y'; }

}  // namespace

void run_choice_menu(_kx7info *info, const ChoiceMenu &menu) {
  if (read_buffers(info, BUFF_CONFIG) != 0) {
    report_read_failure();
    return;
  }
  const setting &what = setting_of(menu.id);
  const int choice = ask_choice(info, menu, what);
  store_setting(what, info->config_buff, choice);
  if (write_config(info))
    printf("%s%s%s", menu.confirm_prefix.c_str(), setting_text(what, choice).c_str(), menu.confirm_suffix);
  wait_for_enter();
}

void run_number_menu(_kx7info *info, const NumberMenu &menu) {
  if (read_buffers(info, BUFF_CONFIG) != 0 || read_buffers(info, BUFF_ARRAY) != 0) {
    report_read_failure();
    return;
  }
  const setting &what = setting_of(menu.id);
  const int value = ask_number(info, menu, what);
  store_setting(what, info->config_buff, value);
  if (write_config(info)) print_number_set(info, menu, what, value);
  wait_for_enter();
}

void run_group_restore(_kx7info *info, const RestoreDef &restore) {
  fputs(restore.question, stdout);
  fflush(stdout);
  if (!is_yes(get_single_char('n'))) return;
  fputs(command_sent(set_factory_defaults(info, restore.group)) ? restore.success : restore.failure, stdout);
  wait_for_enter();
}

}  // namespace kx7::console
