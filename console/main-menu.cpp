// The main menu, its sub-menus and the about screen.
#include <cstdio>

#include "email-menu.h"
#include "fw-upgrade.h"
#include "hw-info.h"
#include "kb.h"
#include "log-opts.h"
#include "menu-frame.h"
#include "menus.h"
#include "options.h"
#include "product.h"
#include "sync-data.h"
#include "terminal.h"

namespace kx7::console {

namespace {

// Used by the Logs menu in place of SELECT_OPTION_LINE.
constexpr const char *SELECT_LOG_LINE = "    Please select one of the following logs: \n";

// The Logs menu's entries 1 to 6 are the logs 0 to 5.
template <log_id id>
void log_screen(_kx7info *info) {
  // MenuItem::action is a plain function pointer and cannot carry a log id. The template makes one
  // function per id instead: log_screen<LOG_EVENT>, for example, always opens the Event log.
  log_file_menu(info, id);
}

}  // namespace

void main_menu(_kx7info *info) {
  // The printed lines and the items table are kept in step by hand: each number shown must match
  // an item's choice. The "\n\n" on the last choice line leaves a blank line before Exit.
  static constexpr const char *lines[] = {
      "\t1. Configure Mirvox\n",        "\t2. Sync Data\n", "\t3. Tools\n",
      "\t4. View Mirvox Information\n", "\t5. Logs\n",      "\t6. About Mirvox\n\n",
      "\t0. Exit\n",
  };
  // Captureless lambdas adapt calls whose signatures differ from void(_kx7info *). They convert to
  // plain function pointers, so the table can stay constexpr.
  static constexpr MenuItem items[] = {
      {1, configure_menu}, {2, [](_kx7info *i) { sync_data(i); }}, {3, tools_menu},
      {4, view_menu},      {5, logs_menu}, {6, [](_kx7info *) { about_screen(); }},
  };
  // run_menu returns only when 0 is typed, so leaving this menu returns to the caller of
  // main_menu.
  run_menu({"    Main Menu\n", SELECT_OPTION_LINE, lines, MENU_PROMPT, items}, info);
}

void configure_menu(_kx7info *info) {
  static constexpr const char *lines[] = {
      "\t1. Startup Options\n", "\t2. Buzzer Options\n", "\t3. Raid Unit Options\n\n", "\t0. Exit\n"};
  static constexpr MenuItem items[] = {
      {1, startup_options_menu}, {2, buzzer_options_menu}, {3, raid_unit_options_menu}};
  run_menu({"    Configure Mirvox\n", SELECT_OPTION_LINE, lines, MENU_PROMPT, items}, info);
}

void tools_menu(_kx7info *info) {
  static constexpr const char *lines[] = {
      "\t1. Restore All Factory Defaults\n", "\t2. Firmware Upgrade\n", "\t3. Email\n\n", "\t0. Exit\n"};
  static constexpr MenuItem items[] = {
      {1, restore_all_factory_defaults}, {2, fw_upgrade_screen}, {3, email_menu}};
  run_menu({"    Tools\n", SELECT_OPTION_LINE, lines, MENU_PROMPT, items}, info);
}

void view_menu(_kx7info *info) {
  static constexpr const char *lines[] = {
      "\t1. Array Information\n", "\t2. General Information\n\n", "\t0. Exit\n"};
  static constexpr MenuItem items[] = {{1, view_array_info}, {2, view_general_info}};
  run_menu({"    Hardware Information Menu\n", SELECT_OPTION_LINE, lines, MENU_PROMPT, items}, info);
}

void logs_menu(_kx7info *info) {
  static constexpr const char *lines[] = {
      "\t1. Application Log Buffer\n", "\t2. Copy Compare Log Buffer\n",
      "\t3. Event Log Buffer\n",       "\t4. Write Log Buffer\n",
      "\t5. Host Error Log Buffer\n",  "\t6. Channel Error Log Buffer\n\n",
      "\t0. Exit\n",
  };
  // Choices 1 to 6 follow the printed order, from the application log to the channel error log.
  static constexpr MenuItem items[] = {
      {1, log_screen<LOG_APPLICATION>}, {2, log_screen<LOG_COPY_COMPARE>}, {3, log_screen<LOG_EVENT>},
      {4, log_screen<LOG_WRITE>},       {5, log_screen<LOG_HOST_ERROR>},   {6, log_screen<LOG_CHANNEL_ERROR>},
  };
  run_menu({"    Logs Menu\n", SELECT_LOG_LINE, lines, MENU_PROMPT, items}, info);
}

// Prints fixed text only, then waits for Enter before the caller's menu draws again.
void about_screen() {
  show_header();
  printf("    %s host software for the KX7 mirroring unit.\n", PRODUCT_NAME);
  fputs("    Copyright (c) the KX7 host software authors.\n\n", stdout);
  fputs("    Postal address:  see the documentation that came with your unit\n", stdout);
  fputs("    Sales:           555-0100\n", stdout);
  fputs("    Support:         555-0101\n", stdout);
  fputs("    Support e-mail:  support@example.com\n", stdout);
  fputs("    Web:             www.example.com\n", stdout);
  fputs("    Fax:             555-0102\n\n", stdout);
  press_enter_to_continue();
}

}  // namespace kx7::console
