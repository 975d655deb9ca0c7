// kx7mon: finds the unit, then checks its mirror for as long as it runs and
// mails the status report when the mirror is not intact. It stays resident
// for years: it holds only the device link, the options and the schedule;
// mail is sent by a short-lived child (see email-send.h).
//
//   kx7mon          the monitor (one per data directory)
//   kx7mon --test   sends one status report now; exit status 0 sent,
//                   1 options unreadable, 2 no connection, 3 not accepted
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "alert-hook.h"
#include "app/app-log.h"
#include "app/help-text.h"
#include "app/paths.h"
#include "base/completion-table.h"
#include "base/version.h"
#include "check-status.h"
#include "link/kx7.h"
#include "link/unit-name.h"
#include "mail/email-opts.h"
#include "mail/email-report.h"
#include "mail/email-send.h"
#include "metrics.h"
#include "monitor-lock.h"
#include "monitor-mail.h"
#include "seconds.h"
#include "source.h"
#include "state-events.h"
#include "stop-signal.h"
#include "unit-watch.h"

namespace {

using namespace kx7;

constexpr double DEFAULT_SEARCH_SECONDS = 5;
constexpr double DEFAULT_CHECK_SECONDS = 10;
constexpr double MAX_PERIOD_SECONDS = 86400;

_kx7info dev;

// Every option the monitor takes: what it parses and what the shell completes.
constexpr option_spec OPTIONS[] = {{"--test"}, {"--unit", "PATH"}, {"-h"}, {"--help"}, {"--version"}};

void usage(FILE *out) {
  std::fputs("kx7mon - watch a KX7 RAID-1 unit's mirror and mail its status when it breaks\n\n"
             "Usage: kx7mon [--test] [--unit PATH] [-h] [--help] [--version]\n\n"
             "Without options the monitor runs until it is stopped: it searches for the\n"
             "unit every 5 seconds until it finds it, then reads the mirror's state every\n"
             "10 seconds and mails the status report as email-opts says. It searches\n"
             "again when the unit's volume is no longer mounted. One monitor runs per\n"
             "data directory.\n\n"
             "Options:\n"
             "  --test           Mail one status report now and exit; it can run beside the\n"
             "                   monitor.\n"
             "  --unit PATH      The unit is at PATH, its volume's mount point or its\n"
             "                   serial port, and only there (also with --test).\n"
             "  -h, --help       Print this help and exit.\n"
             "  --version        Print the program's version and exit.\n\n"
             "Exit status:\n"
             "  0                --test: the mail was sent. The monitor: another monitor\n"
             "                   kept the lock for 10 seconds, so this one is not needed.\n"
             "  1                --test: the e-mail options cannot be read.\n"
             "  2                --test: no connection, or a certificate or settings\n"
             "                   problem. An unknown argument, or a period variable that is\n"
             "                   not a period.\n"
             "  3                --test: the server did not accept the message, or an\n"
             "                   address or the subject was refused.\n"
             "The monitor itself ends only by a signal; SIGTERM, SIGINT and SIGHUP are\n"
             "written to the application log first.\n\n",
             out);
  print_common_files(out);
  std::fputs("  ~/.orvanekx7/kx7mon.lock  The lock that keeps a second monitor from\n"
             "                            running.\n"
             "  ~/.orvanekx7/kx7mon-settings\n"
             "                            ALERT_HOOK=PROGRAM and ALERT_HOOK_SECONDS=N:\n"
             "                            the alert hook and its time limit.\n\n",
             out);
  print_common_environment(out);
  std::fputs("  KX7MON_SEARCH_SECONDS  Seconds between searches for the unit (default 5;\n"
             "                         above 0, at most 86400, decimals allowed).\n"
             "  KX7MON_CHECK_SECONDS   Seconds between checks of the mirror (default 10;\n"
             "                         the same range).\n"
             "  KX7MON_TEXTFILE        A file rewritten with Prometheus metrics after every\n"
             "                         check (unset: none).\n"
             "  KX7_SYSLOG_SOCKET      The syslog socket for changes of state (default\n"
             "                         /dev/log).\n"
             "  KX7MON_HOOK            A program (absolute path) run as PROGRAM EVENT on each\n"
             "                         change of state, with KX7_EVENT, KX7_CHANNEL,\n"
             "                         KX7_SERIAL, KX7_MODEL, KX7_UNIT_SERIAL, KX7_UNIT_PATH\n"
             "                         and KX7_MESSAGE set; it wins over ALERT_HOOK.\n"
             "  KX7MON_HOOK_SECONDS    The hook's time limit (default 30, at most 3600); it\n"
             "                         is stopped then and its failure logged.\n",
             out);
}

// A period from the environment: a number of seconds above 0 (decimals
// allowed), or the default when the variable is not set. Empty when it is
// good, else why not.
std::string period_from_env(const char *name, double fallback, double *seconds) {
  const char *text = std::getenv(name);
  *seconds = fallback;
  if (text == nullptr) return "";
  if (mon::parse_seconds(text, MAX_PERIOD_SECONDS, seconds)) return "";
  char why[300];
  std::snprintf(why, sizeof why, "%s must be a number of seconds above 0 and at most %.0f, not \"%.100s\"", name,
                MAX_PERIOD_SECONDS, text);
  return why;
}

// Searches until the unit answers, or until a stop signal; true when found.
bool find_unit(mon::unit_watch *watch, double search_seconds) {
  char what[128];
  std::snprintf(what, sizeof what, "KX7 unit not found; searching again every %g seconds", search_seconds);
  while (kx7_find_adapter(&dev) != 0) {
    // A named unit that does not answer: which, and why.
    const std::string named = unit_search_failure().empty() ? "" : unit_search_failure() + " ";
    watch->failed(nullptr, (named + what).c_str());
    mon::pause_seconds(search_seconds);
    if (mon::stop_signal() != 0) return false;
  }
  watch->answered(&dev, "KX7 unit found");
  std::string found = std::string("watching the KX7 unit at ") + dev.path;
  mon::report_state_change(mon::syslog_severity::notice, found.c_str());
  return true;
}

[[noreturn]] void run_monitor(double search_seconds, double check_seconds) {
  set_email_error_once(1);
  mon::install_stop_handlers();
  mon::unit_watch watch;
  bool found = false;
  while (mon::stop_signal() == 0) {
    if (!found) {
      found = find_unit(&watch, search_seconds);
      continue;
    }
    unit_state state;
    const mon::check_result result = mon::check_stat(&dev, &watch, &state);
    mon::reap_alert_hooks();
    if (result == mon::check_result::unit_lost) found = false;
    if (result != mon::check_result::checked) continue;
    mon::write_check_metrics(state);
    mon::pause_seconds(check_seconds);
  }
  mon::stop_now();
}

int run_test() {
  _email_opts opts;
  if (load_email_options(&opts) != 0) {
    std::printf("Unable to read the e-mail options in %s\n", email_opts_path().c_str());
    return 1;
  }
  const bool found = kx7_find_adapter(&dev) == 0;
  if (!found && !unit_search_failure().empty()) std::printf("%s\n", unit_search_failure().c_str());
  if (!found) std::printf("KX7 unit not found: the report says it could not be read\n");
  const int result = send_test_email(found ? &dev : nullptr, &opts);
  if (result == EMAIL_SENT) {
    std::printf("Test mail sent to %s\n", opts.to_addr);
    if (last_email_error()[0] != '\0') std::printf("Note: %s\n", last_email_error());
    return 0;
  }
  std::printf("Test mail not sent: %s\n", last_email_error());
  return -result;
}

// Why the monitor does not start, on standard error and in the log.
int refuse_start(const std::string &why, int status) {
  std::fprintf(stderr, "kx7mon: %s\n", why.c_str());
  write_kx7_app_log(mon::MONITOR_SOURCE, ("kx7mon not started: " + why).c_str());
  return status;
}

// Takes "--unit PATH" out of the arguments (it names the unit to watch);
// false when its path is missing.
bool take_unit_option(std::vector<char *> *args) {
  for (size_t i = 1; i < args->size(); ++i) {
    if (std::strcmp((*args)[i], "--unit") != 0) continue;
    if (i + 1 >= args->size()) return false;
    set_unit_option((*args)[i + 1]);
    args->erase(args->begin() + static_cast<std::ptrdiff_t>(i), args->begin() + static_cast<std::ptrdiff_t>(i) + 2);
    return true;
  }
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  if (asks_completion_table(argc, argv)) {
    completion_table(stdout).options(OPTIONS);
    return 0;
  }
  std::vector<char *> args(argv, argv + argc);
  // One option at most besides --unit PATH, and only one the table holds.
  if (!take_unit_option(&args)) {
    usage(stderr);
    return 2;
  }
  argc = static_cast<int>(args.size());
  const char *arg = argc == 2 ? args[1] : "";
  if (argc > 2 || (argc == 2 && find_option_spec(OPTIONS, arg) == nullptr)) {
    usage(stderr);
    return 2;
  }
  if (std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "--help") == 0) {
    usage(stdout);
    return 0;
  }
  if (std::strcmp(arg, "--version") == 0) {
    print_version("kx7mon");
    return 0;
  }
  if (std::strcmp(arg, "--test") == 0) return run_test();
  double search_seconds = 0;
  double check_seconds = 0;
  for (const std::string &why : {period_from_env("KX7MON_SEARCH_SECONDS", DEFAULT_SEARCH_SECONDS, &search_seconds),
                                 period_from_env("KX7MON_CHECK_SECONDS", DEFAULT_CHECK_SECONDS, &check_seconds)})
    if (!why.empty()) return refuse_start(why, 2);
  std::string why;
  switch (mon::take_monitor_lock(&why)) {
    case mon::lock_result::held_elsewhere:
      write_kx7_app_log(mon::MONITOR_SOURCE, "another kx7mon holds the monitor's lock; this one ends");
      return 0;  // one monitor is enough
    case mon::lock_result::unavailable:
      write_kx7_app_log(mon::MONITOR_SOURCE,
                        ("cannot take the monitor's lock (" + why + "); running without it").c_str());
      break;
    case mon::lock_result::taken:
      break;
  }
  run_monitor(search_seconds, check_seconds);
}
