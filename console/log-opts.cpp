/*
 * Drives the console screens for one log: a numbered menu loops until 0, and each entry views,
 * mails or clears that log. Viewing a device log first fetches it from the unit into its file,
 * while the application log is shown straight from its file. Mailing loads the e-mail options to
 * show the recipient, asks Y/n, and maps a failure code to a message through one table. Clearing
 * asks y/N. Each entry point checks valid_log_id first, since the id indexes log_names and
 * log_file_names.
 */
#include "log-opts.h"

#include <cstdio>
#include <string>

#include "mail/email-opts.h"
#include "mail/email-send.h"
#include "kb.h"
#include "mail/log-mail.h"
#include "terminal.h"

namespace kx7::console {

namespace {

// Only y or Y counts as yes. The default handed to get_single_char, 'y' or 'n', matches the
// capital letter in each prompt.
bool is_yes(int c) { return c == 'y' || c == 'Y'; }

// Redrawn on every pass of log_file_menu, so the menu shows again after each action returns.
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
  // -1 means the unit did not answer, and LOG_FILE_UNWRITABLE means the log file would not open.
  // Every other non-zero result is reported as an empty log.
  if (result == -1)
    fputs("\n    Unable to access KX7 unit.\n", stdout);
  else if (result == LOG_FILE_UNWRITABLE)
    fputs("\n    Unable to open log file for writing.\n", stdout);
  else
    printf("\n    There is no information in %s\n", log_names[id]);
  wait_for_enter();
}

constexpr const char *CONSOLE_SOURCE = "KX7 console";

struct mail_outcome {
  int result;
  const char *printed;  // the user's message
};

// A code not listed here gets no report at all: report_mail_failure finds no row and returns
// without a message or a pause.
constexpr mail_outcome MAIL_OUTCOMES[] = {
    {LOG_MAIL_NO_OPTIONS, "    Unable to read email options.\n"},
    {LOG_MAIL_NO_FILE, "    Unable to locate log file.\n"},
    {LOG_MAIL_NO_MEMORY, "    Unable to allocate sufficient memory to send log file.\n"},
    {LOG_MAIL_UNREADABLE, "    Unable to open log file.\n"},
    {EMAIL_CONNECT_FAILED, "    Unable to connect to server.\n"},
    {EMAIL_SEND_FAILED, "    Unable to send e-mail.\n"},
};

// Says why a log mail failed (the server's or the sending path's reason
// too), and waits for Enter.
void report_mail_failure(int result) {
  for (const mail_outcome &o : MAIL_OUTCOMES) {
    if (o.result != result) continue;
    // The failure is recorded through write_log_mail_failure, tagged with CONSOLE_SOURCE, before
    // the user sees it.
    write_log_mail_failure(CONSOLE_SOURCE, result);
    fputs(o.printed, stdout);
    // Only the two sending failures add a reason, taken from last_email_error.
    if (result == EMAIL_CONNECT_FAILED || result == EMAIL_SEND_FAILED) printf("    %s\n", last_email_error());
    wait_for_enter();
    return;
  }
}

}  // namespace

void log_file_menu(_kx7info *info, log_id id) {
  if (!valid_log_id(id)) return;
  for (;;) {
    draw_log_menu(id);
    // A number other than 0 to 3 just redraws the menu.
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
  // The application log exists only as a file on the host, so only the device logs are read from
  // the unit first. A failed read skips the display.
  if (id != LOG_APPLICATION) {
    const int result = get_kx7_log(info, id);
    if (result != 0) {
      report_read_failure(id, result);
      return;
    }
  }
  const std::string path = log_file_path(id);
  // Only -1 from the display is reported. The pause keeps the message from being wiped by the next
  // menu draw.
  if (display_text_file_console(path.c_str()) == -1) {
    fputs("\n    Unable to display log file.\n", stdout);
    wait_for_enter();
  }
}

void email_log(log_id id) {
  if (!valid_log_id(id)) return;
  _email_opts opts;
  if (load_email_options(&opts) != 0) {
    fputs("\n    Unable to load Email Options.\n", stdout);
    wait_for_enter();
    return;
  }
  printf("\n    Send log file \"%s\" to \"%s\" [Y/n]: ", log_file_names[id], opts.to_addr);
  fflush(stdout);
  if (!is_yes(get_single_char('y'))) return;
  // 0 is success. Any other code goes to the MAIL_OUTCOMES lookup.
  const int result = send_log_email(id);
  if (result != 0) report_mail_failure(result);
}

void clear_log_file(log_id id) {
  if (!valid_log_id(id)) return;
  printf("\n    Are you sure you want to clear the log file \" %s\" [y/N]: ", log_file_names[id]);
  fflush(stdout);
  // Default 'n': the log is cleared only on an explicit y or Y.
  if (is_yes(get_single_char('n'))) clear_log(id);
}

}  // namespace kx7::console
