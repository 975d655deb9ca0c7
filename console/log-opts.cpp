#include "log-opts.h"

#include <cstdio>
#include <string>

#include "general-functions.h"
#include "kb.h"
#include "screen.h"

namespace kx7 {

namespace {

bool is_yes(int c) { return c == 'y' || c == 'Y'; }

void draw_log_menu(log_id id) {
  show_header();
  printf("    %s\n\n", log_names[id]);
  fputs("\t1. View Log file\n", stdout);
  fputs("\t2. E-mail Log file\n", stdout);
  fputs("\t3. Clear Log file\n\n", stdout);
  fputs("\t0. Exit\n", stdout);
  fputs("\tEnter choice [0]: ", stdout);
  fflush(stdout);
}

// Says why a device log could not be shown, and waits for Enter.
void report_read_failure(log_id id, int result) {
  if (result == -1)
    fputs("\n    Unable to access KX7 unit.\n", stdout);
  else if (result == LOG_FILE_UNWRITABLE)
    fputs("\n    Unable to open log file for writing.\n", stdout);
  else
    printf("\n    There is no information in %s\n", log_names[id]);
  wait_for_enter();
}

}  // namespace

void log_file_menu(_kx7info *info, log_id id) {
  if (!valid_log_id(id)) return;
  for (;;) {
    draw_log_menu(id);
    switch (get_number(0)) {
      case 0: return;
      case 1: view_log(info, id); break;
      case 2: email_log(id); break;
      case 3: clear_log_file(id); break;
      default: break;
    }
  }
}

void view_log(_kx7info *info, log_id id) {
  if (!valid_log_id(id)) return;
  if (id != LOG_APPLICATION) {
    const int result = get_kx7_log(info, id);
    if (result != 0) {
      report_read_failure(id, result);
      return;
    }
  }
  const std::string path = log_file_path(id);
  if (display_text_file_console(path.c_str()) == -1) {
    fputs("\n    Unable to display log file.\n", stdout);
    wait_for_enter();
  }
}

void email_log(log_id id) {
  if (!valid_log_id(id)) return;
  show_not_available("E-mail Log file");
}

void clear_log_file(log_id id) {
  if (!valid_log_id(id)) return;
  printf("\n    Are you sure you want to clear the log file \" %s\" [y/N]: ", log_file_names[id]);
  fflush(stdout);
  if (is_yes(get_single_char('n'))) clear_log(id);
}

}  // namespace kx7
