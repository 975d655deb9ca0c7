/*
 * Terminal screens for the e-mail notification settings: viewing them, typing the addresses, SMTP
 * host and subject, choosing the monitor schedule, and sending a test message. Each screen loads
 * the options afresh into a local copy, changes only that copy, and saves it once every question
 * has been answered. Configuring the monitor asks three things in order: whether mail goes only
 * once after a drive failure, then the interval, then the daily time when the interval is daily.
 * Each choice is asked again until the answer is one the screen takes, and a load or save failure
 * waits for Enter because the next menu clears the screen.
 */
#include "email-menu.h"

#include <cstdio>
#include <string>

#include "mail/email-report.h"
#include "mail/email-send.h"
#include "base/clock.h"
#include "kb.h"
#include "line-input.h"
#include "menu-frame.h"
#include "terminal.h"

namespace kx7::console {

namespace {

constexpr const char *LOAD_FAILED = "Unable to create/load email options file.\n";
constexpr const char *SAVE_FAILED = "Unable to save email options.\n";
constexpr const char *CONTROL_REFUSED = "    Control characters are not allowed; please type it again.\n";
constexpr const char *MONITOR_TITLE = "    Monitor Options\n\n";
constexpr const char *CHOICE_PROMPT = "\tEnter choice[%d]: ";
constexpr const char *NO_TIME_TYPED = "    Enter alone does not keep the time shown: please type a time.\n";

// print_schedule reads entry interval_index - 1, since index 0 is what the interval screen labels
// Disabled: choice 3 there stores index 2, and this table shows "Every 2 Hours".
constexpr const char *INTERVAL_NAMES[] = {"Every 1 Hour", "Every 2 Hours", "Every 3 Hours", "Every 6 Hours",
                                          "Every 12 Hours"};

bool is_yes(int c) { return c == 'y' || c == 'Y'; }
bool is_no(int c) { return c == 'n' || c == 'N'; }

// A failure message stays on the screen until the user has read it: the
// menu that follows clears the screen.
void show_failure(const char *message) {
  fputs(message, stdout);
  wait_for_enter();
}

bool load_or_say(_email_opts *opts) {
  if (load_email_options(opts) == 0) return true;
  show_failure(LOAD_FAILED);
  return false;
}

void save_or_say(_email_opts *opts) {
  if (save_email_options(opts) != 0) show_failure(SAVE_FAILED);
}

struct clock12 {
  int hour;
  // Points at a string literal, so a clock12 can be copied and kept freely.
  const char *half;  // "am" or "pm"
};

clock12 daily_clock(const _email_opts &opts) {
  int hour = 12;
  int pm = 0;
  convert_24h_to_12h_format(opts.daily_hour, &hour, &pm);
  return {hour, pm ? "pm" : "am"};
}

void print_schedule(const _email_opts &opts) {
  // once_only is tested first, so a stored interval is not shown while mail goes only once.
  if (opts.once_only == 1) {
    fputs("    Emails are sent only once, when the drive fails.\n", stdout);
  } else if (opts.interval_index == INTERVAL_DISABLED) {
    fputs("    The email monitor is disabled.\n", stdout);
  } else if (opts.interval_index == INTERVAL_DAILY) {
    const clock12 c = daily_clock(opts);
    printf("    Emails are sent daily at %d:%02d:%02d %s\n", c.hour, opts.daily_min, opts.daily_sec, c.half);
  } else {
    // An index outside 1 to 5 falls back to the first name instead of reading past the five
    // entries.
    const bool listed = opts.interval_index >= 1 && opts.interval_index <= 5;
    printf("    Emails are sent %s\n", INTERVAL_NAMES[listed ? opts.interval_index - 1 : 0]);
  }
}

// Asks one text setting until the answer holds no control character; an
// empty answer keeps the value.
void ask_text(const char *prompt, char *field) {
  for (;;) {
    // Each prompt holds one %s that shows the current value, as in "TO address [%s]: ".
    printf(prompt, field);
    const std::string answer = read_answer_line();
    if (has_control_char(answer)) {
      fputs(CONTROL_REFUSED, stdout);
      continue;
    }
    // The copy is cut to EMAIL_TEXT_MAX characters, so each field must hold EMAIL_TEXT_MAX + 1
    // bytes.
    if (!answer.empty()) std::snprintf(field, EMAIL_TEXT_MAX + 1, "%s", answer.c_str());
    return;
  }
}

void test_mail_screen(const _email_opts &opts) {
  show_header();
  fputs("    Sending Test Email.\n\n", stdout);
  printf("    Status Message Address: %s\n    Subject: %s\n\n", opts.to_addr, opts.subject);
  fputs("    Send Test Email? [Y/n]: ", stdout);
  fflush(stdout);
}

}  // namespace

void email_menu(_kx7info *info) {
  static constexpr const char *lines[] = {
      "\t1. View Current Settings\n", "        2. Configure Email\n", "\t3. Configure Monitor\n",
      "        4. Send Test Message\n\n", "        0. Exit\n",
  };
  static constexpr MenuItem items[] = {
      {1, [](_kx7info *) { view_current_email_mon_settings(); }},
      {2, [](_kx7info *) { configure_email(); }},
      {3, [](_kx7info *) { configure_monitor(); }},
      {4, [](_kx7info *i) { send_test_email(i); }},
  };
  // Choice 0 has no entry in items; the four entries call the screens below.
  run_menu({"    Email Options Menu\n", SELECT_OPTION_LINE, lines, "     Enter choice [0]:", items}, info);
}

void view_current_email_mon_settings() {
  show_header();
  _email_opts opts;
  if (!load_or_say(&opts)) return;
  fputs("    E-mail Configuration\n\n", stdout);
  printf("    E-Mail Address to:   %s\n", opts.to_addr);
  printf("    E-Mail Address from: %s\n", opts.from_addr);
  printf("    SMTP Host:           %s\n", opts.smtp_host);
  printf("    E-Mail Subject:      %s\n\n", opts.subject);
  print_schedule(opts);
  press_enter_to_continue();
}

void configure_email() {
  show_header();
  fputs("    E-Mail Configuration Setup\n\n", stdout);
  _email_opts opts;
  if (!load_or_say(&opts)) return;
  ask_text("    TO address [%s]: ", opts.to_addr);
  ask_text("    FROM address [%s]: ", opts.from_addr);
  ask_text("    SMTP Host [%s]: ", opts.smtp_host);
  ask_text("    SUBJECT [%s]: ", opts.subject);
  // Saved once, after all four answers, so a load failure above leaves the file as it was.
  save_or_say(&opts);
}

void configure_monitor() {
  _email_opts opts;
  // load_or_say does not draw the header, so this screen clears itself before the failure is
  // shown.
  if (load_email_options(&opts) != 0) {
    show_header();
    show_failure(LOAD_FAILED);
    return;
  }
  get_email_once_only(&opts);
  if (opts.once_only == 0) {
    get_email_interval(&opts);
    if (opts.interval_index == INTERVAL_DAILY) get_email_daily_time(&opts);
  }
  save_or_say(&opts);
}

void get_email_once_only(_email_opts *opts) {
  // The default shown is the stored choice: 1 when mail goes once only, else 2.
  const int def = opts->once_only == 1 ? 1 : 2;
  for (bool again = false;; again = true) {
    // Keys typed before the screen shows are dropped; once it shows, kept.
    clean_kb_buff();
    show_header();
    fputs(MONITOR_TITLE, stdout);
    fputs("\t1. Only After Drive Failure\n", stdout);
    fputs("\t2. After Drive Failure and at Intervals\n\n", stdout);
    // The accepted range appears only after a refused answer.
    if (again) say_number_range(1, 2);
    printf(CHOICE_PROMPT, def);
    const int choice = get_number_kept(def);
    if (choice == 1 || choice == 2) {
      opts->once_only = choice == 1 ? 1 : 0;
      return;
    }
  }
}

void get_email_interval(_email_opts *opts) {
  // Maps the stored index back to its menu number: index 0 (Disabled) shows as 1, index 6 as 7.
  const int def = opts->interval_index + 1;
  for (bool again = false;; again = true) {
    clean_kb_buff();
    show_header();
    fputs(MONITOR_TITLE, stdout);
    fputs("\tSelect Interval.\n", stdout);
    fputs("\t1. Disabled.\n", stdout);
    fputs("\t2. Every 1 Hour\n", stdout);
    fputs("\t3. Every 2 Hours.\n", stdout);
    fputs("\t4. Every 3 Hours.\n", stdout);
    fputs("\t5. Every 6 Hours.\n", stdout);
    fputs("\t6. Every 12 Hours.\n", stdout);
    fputs("\t7. Daily.\n", stdout);
    if (again) say_number_range(1, INTERVAL_MAX + 1);
    printf(CHOICE_PROMPT, def);
    const int choice = get_number_kept(def);
    // The stored index is the choice minus one, so it stays within 0 to INTERVAL_MAX.
    if (choice >= 1 && choice <= INTERVAL_MAX + 1) {
      opts->interval_index = choice - 1;
      return;
    }
  }
}

// Asked again at once after a time that is not one, with what was wrong
// with it above the prompt: a line typed meanwhile is the next answer.
void get_email_daily_time(_email_opts *opts) {
  std::string said;  // why the last answer was refused
  for (;;) {
    show_header();
    fputs(MONITOR_TITLE, stdout);
    fputs("    Please write the time in the following format: hh:mm:ss[ap]m.\n", stdout);
    fputs("    For example: 12:30:00pm, 5:32:44am\n", stdout);
    fputs("    Do not use capital letters for am/pm\n\n", stdout);
    // Empty on the first pass; afterwards it holds why the last answer was refused.
    fputs(said.c_str(), stdout);
    const clock12 c = daily_clock(*opts);
    printf("\tEnter time[%d:%02d:%02d%s]: ", c.hour, opts->daily_min, opts->daily_sec, c.half);
    const std::string answer = read_answer_line();
    // Unlike the other prompts, Enter alone does not keep the time shown; it only sets the reason
    // and asks again.
    if (answer.empty()) {
      said = NO_TIME_TYPED;
      continue;
    }
    // is_valid_time writes its reason into said when it refuses the text; the line below indents
    // that reason to match the screen.
    if (is_valid_time(answer.c_str(), said) == 1) {
      set_new_email_time(answer.c_str(), opts);
      return;
    }
    said = "    " + said;
  }
}

void send_test_email(_kx7info *info) {
  _email_opts opts;
  if (load_email_options(&opts) != 0) {
    show_header();
    fputs("    Errorr retreaving email settings.\n", stdout);
    wait_for_enter();
    return;
  }
  for (;;) {
    test_mail_screen(opts);
    // Only y or n (either case) leaves this loop; any other key draws the screen and the question
    // again.
    const int answer = get_single_char('y');
    if (is_no(answer)) return;
    if (is_yes(answer)) break;
  }
  // The call with two arguments resolves to the mail library's send_test_email, not to this
  // one-argument screen, so there is no recursion here.
  if (send_test_email(info, &opts) == EMAIL_SENT) {
    fputs("    Test Email Sent Successfully.\n", stdout);
    // Where it went, so a mail that does not arrive is looked for there.
    printf("    The server %s took it for %s.\n", opts.smtp_host, opts.to_addr);
    // Even a message that was sent may leave a note in last_email_error, and it is shown when
    // there is one.
    if (last_email_error()[0] != '\0') printf("    Note: %s\n", last_email_error());
  } else {
    fputs("    Error Sending Email.\n", stdout);
    printf("    %s\n", last_email_error());
  }
  // Waits so the result can be read before the menu clears the screen.
  wait_for_enter();
}

}  // namespace kx7::console
