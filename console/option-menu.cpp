// The families of option screens.
#include "option-menu.h"

#include <cstdio>

#include "unit/copy-state.h"
#include "unit/custom-strings.h"
#include "unit/setting-words.h"
#include "unit/settings-write.h"
#include "kb.h"
#include "menu-frame.h"
#include "terminal.h"

namespace kx7::console {

namespace {

// Tag handed to write_settings to name where the change came from.
constexpr const char *AUDIT_SOURCE = "Console Option Menus";

void report_read_failure() {
  fputs("Error reading current configuration\n", stdout);
  wait_for_enter();
}

// Writes the value; false (and a message) when the unit does not hold it
// afterwards.
bool write_setting(_kx7info *info, setting_id id, int value) {
  // A change set of one entry, so only this setting is written.
  setting_changes change;
  change.add(id, value);
  // Any outcome that is not ok() gets the same message, whatever its cause.
  if (write_settings(info, change, AUDIT_SOURCE).ok()) return true;
  fputs("\n    Error writting configuration.\n", stdout);
  return false;
}

// The choice's place in the list.
int ask_choice(const ChoiceMenu &menu, const setting &what, int current) {
  // These are the numbers the user may type. With first_line 1 and three choices, low is 1 and
  // high is 3. If the held value sits at position 0, the default shown is 1.
  const int low = menu.first_line;
  const int high = static_cast<int>(what.choices.size()) - 1 + menu.first_line;
  const int def = choice_position(what, current) + menu.first_line;
  for (bool again = false;; again = true) {
    // Keys typed before the screen shows are dropped; once it shows, kept.
    clean_kb_buff();
    show_header();
    fputs(menu.title.c_str(), stdout);
    fputs(SELECT_OPTION_LINE, stdout);
    for (const char *line : menu.lines) fputs(line, stdout);
    // From the second pass on, the range note appears above the prompt.
    if (again) say_number_range(low, high);
    printf("\tEnter Choice[%d]: ", def);
    const int choice = get_number_kept(def);
    // An answer out of range loops back. The value returned is a position in what.choices: typing
    // 3 with first_line 1 gives index 2.
    if (choice >= low && choice <= high) return choice - menu.first_line;
  }
}

// Only percent-coded settings are shown with the gigabytes that the percentage covers.
bool shows_gigabytes(const setting &what) { return what.coding == setting_coding::percent; }

void print_current(const _kx7info *info, const setting &what, int value) {
  // run_number_menu reads the array buffers before any of these lines print.
  if (shows_gigabytes(what))
    printf("    Currently set at %d%%, %.1f GB\n\n", value, get_tot_gigs_to_copy(info, value));
  else
    printf("    Currently set at %d.\n\n", value);
}

void print_number_prompt(const setting &what, int value) {
  printf(shows_gigabytes(what) ? "\tEnter Percentage[%d]: " : "\tEnter Number[%d]: ", value);
}

void print_number_set(const _kx7info *info, const NumberMenu &menu, const setting &what, int value) {
  if (shows_gigabytes(what))
    printf("\n    %s set to %d%%, %.1f GB.\n", menu.name, value, get_tot_gigs_to_copy(info, value));
  else
    printf("\n    %s set to %d.\n", menu.name, value);
}

int ask_number(const _kx7info *info, const NumberMenu &menu, const setting &what, int current) {
  for (bool again = false;; again = true) {
    clean_kb_buff();
    show_header();
    fputs(menu.title, stdout);
    print_current(info, what, current);
    if (again) say_number_range(what.low, what.high);
    print_number_prompt(what, current);
    const int value = get_number_kept(current);
    // setting_offers decides whether the value is taken. The range note uses what.low and
    // what.high.
    if (setting_offers(what, value)) return value;
  }
}

bool is_yes(int c) { return c == 'y' || c == 'Y'; }

}  // namespace

void run_choice_menu(_kx7info *info, const ChoiceMenu &menu) {
  unit_settings held;
  if (read_settings(info, &held) != 0) {
    report_read_failure();
    return;
  }
  const setting &what = setting_of(menu.id);
  // ask_choice returns only indexes inside what.choices, so the subscript stays in range. The held
  // value sets the default.
  const setting_choice &chosen = what.choices[static_cast<size_t>(ask_choice(menu, what, held[menu.id]))];
  // The unit stores chosen.code, not the list index.
  if (write_setting(info, menu.id, chosen.code))
    printf("%s%s%s", menu.confirm_prefix.c_str(), chosen.text, menu.confirm_suffix);
  // The pause follows both a confirmation and a write error, so either message stays on screen.
  wait_for_enter();
}

void run_number_menu(_kx7info *info, const NumberMenu &menu) {
  unit_settings held;
  // The array buffers are read as well, for the gigabyte figures. If either read fails, the screen
  // ends before anything is asked.
  if (read_settings(info, &held) != 0 || read_buffers(info, BUFF_ARRAY) != 0) {
    report_read_failure();
    return;
  }
  const setting &what = setting_of(menu.id);
  const int value = ask_number(info, menu, what, held[menu.id]);
  if (write_setting(info, menu.id, value)) print_number_set(info, menu, what, value);
  wait_for_enter();
}

void run_group_restore(_kx7info *info, const RestoreDef &restore) {
  fputs(restore.question, stdout);
  fflush(stdout);
  // Default 'n': the restore is sent only on an explicit y or Y.
  if (!is_yes(get_single_char('n'))) return;
  // command_sent picks the success or failure text from the unit's reply. Nothing is asked again
  // either way.
  fputs(command_sent(set_factory_defaults(info, restore.group)) ? restore.success : restore.failure, stdout);
  wait_for_enter();
}

}  // namespace kx7::console
