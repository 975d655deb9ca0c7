// The families of option screens.
#include "option-menu.h"

#include <cstdio>

#include "config-coding.h"
#include "copy-state.h"
#include "custom-strings.h"
#include "general-functions.h"
#include "kb.h"
#include "menu-frame.h"
#include "sync-data.h"
#include "terminal.h"

namespace kx7 {

namespace {

constexpr int FULL_PERCENT = 100;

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

int first_choice(choice_coding coding) { return coding == choice_coding::from_one ? 1 : 0; }

int ask_choice(_kx7info *info, const ChoiceMenu &menu) {
  const int low = first_choice(menu.coding);
  const int high = low + static_cast<int>(menu.names.size()) - 1;
  const int def = choice_from_stored(info->config_buff, menu.field, menu.coding);
  for (;;) {
    show_header();
    fputs(menu.title.c_str(), stdout);
    fputs(SELECT_OPTION_LINE, stdout);
    for (const char *line : menu.lines) fputs(line, stdout);
    printf("\tEnter Choice[%d]: ", def);
    fflush(stdout);
    const int choice = get_number(def);
    if (choice >= low && choice <= high) return choice;
  }
}

// The value shown and offered: the copy percent reads a stored 0 as 100.
int shown_value(const _kx7info *info, const NumberMenu &menu) {
  const int stored = info->config_buff[menu.field];
  return menu.copy_percent && stored == 0 ? FULL_PERCENT : stored;
}

void print_current(const _kx7info *info, const NumberMenu &menu, int value) {
  if (menu.copy_percent) {
    printf("    Currently set at %d%%, %.1f GB\n\n", value, get_tot_gigs_to_copy(info, value));
    printf("\tEnter Percentage[%d]: ", value);
  } else {
    printf("    Currently set at %d.\n\n", value);
    printf("\tEnter Number[%d]: ", value);
  }
  fflush(stdout);
}

void print_number_set(const _kx7info *info, const NumberMenu &menu, int value) {
  if (menu.copy_percent)
    printf("\n    %s set to %d%%, %.1f GB.\n", menu.name, value, get_tot_gigs_to_copy(info, value));
  else
    printf("\n    %s set to %d.\n", menu.name, value);
}

int ask_number(_kx7info *info, const NumberMenu &menu) {
  const int current = shown_value(info, menu);
  for (;;) {
    show_header();
    fputs(menu.title, stdout);
    print_current(info, menu, current);
    const int value = get_number(current);
    if (value >= menu.low && value <= menu.high) return value;
  }
}

bool is_yes(int c) { return c == 'y' || c == 'Y'; }

}  // namespace

int choice_from_stored(const unsigned char *config, int field, choice_coding coding) {
  switch (coding) {
    case choice_coding::from_one:
      return config[field] + 1;
    case choice_coding::from_zero:
      return config[field];
    case choice_coding::minutes_ms:
      return ms_field_to_minutes(config + field);
  }
  return 0;
}

void store_choice(unsigned char *config, int field, choice_coding coding, int choice) {
  switch (coding) {
    case choice_coding::from_one:
      config[field] = static_cast<unsigned char>(choice - 1);
      break;
    case choice_coding::from_zero:
      config[field] = static_cast<unsigned char>(choice);
      break;
    case choice_coding::minutes_ms:
      minutes_to_ms_field(config + field, choice);
      break;
  }
}

void run_choice_menu(_kx7info *info, const ChoiceMenu &menu) {
  if (read_buffers(info, BUFF_CONFIG) != 0) {
    report_read_failure();
    return;
  }
  const int choice = ask_choice(info, menu);
  store_choice(info->config_buff, menu.field, menu.coding, choice);
  if (write_config(info)) {
    const char *name = menu.names[choice - first_choice(menu.coding)];
    printf("%s%s%s", menu.confirm_prefix.c_str(), name, menu.confirm_suffix);
  }
  wait_for_enter();
}

void run_number_menu(_kx7info *info, const NumberMenu &menu) {
  if (read_buffers(info, BUFF_CONFIG) != 0 || read_buffers(info, BUFF_ARRAY) != 0) {
    report_read_failure();
    return;
  }
  const int value = ask_number(info, menu);
  info->config_buff[menu.field] = static_cast<unsigned char>(value);
  if (write_config(info)) print_number_set(info, menu, value);
  wait_for_enter();
}

void run_group_restore(_kx7info *info, const RestoreDef &restore) {
  fputs(restore.question, stdout);
  fflush(stdout);
  if (!is_yes(get_single_char('n'))) return;
  fputs(command_sent(set_factory_defaults(info, restore.group)) ? restore.success : restore.failure, stdout);
  wait_for_enter();
}

}  // namespace kx7
