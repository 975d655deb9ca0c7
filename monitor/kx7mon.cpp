// kx7mon: finds the unit, then checks its mirror for as long as it runs and
// mails the status report when the mirror is not intact. It stays resident
// for years: it holds only the device link, the options and the schedule;
// mail is sent by a short-lived child (see email-send.h).
//
//   kx7mon          the monitor (a second one exits at once with status 0)
//   kx7mon --test   sends one status report now; exit status 0 sent,
//                   1 options unreadable, 2 no connection, 3 not accepted
#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "check-status.h"
#include "app/data-file.h"
#include "mail/email-opts.h"
#include "mail/email-report.h"
#include "mail/email-send.h"
#include "app/app-log.h"
#include "link/kx7.h"
#include "metrics.h"
#include "monitor-mail.h"
#include "state-events.h"
#include "app/paths.h"
#include "unit-watch.h"

namespace {

using namespace kx7;

constexpr const char *LOCK_NAME = "kx7mon.lock";
constexpr double DEFAULT_SEARCH_SECONDS = 5;
constexpr double DEFAULT_CHECK_SECONDS = 10;
constexpr double MAX_PERIOD_SECONDS = 86400;

_kx7info dev;

void usage(FILE *out) {
  std::fputs("usage: kx7mon [--test]\n"
             "  without arguments: watch the KX7 unit's mirror and mail its status as set in email-opts\n"
             "  --test: mail one status report now and exit (0 sent, 1 options unreadable,\n"
             "          2 no connection, 3 not accepted)\n"
             "  KX7MON_TEXTFILE=FILE: rewrite FILE with Prometheus metrics after every check\n"
             "  KX7_SYSLOG_SOCKET=PATH: the syslog socket for changes of state (default /dev/log)\n",
             out);
}

// A period from the environment: a number of seconds above 0 (decimals
// allowed), or the default when the variable is not set.
bool period_from_env(const char *name, double fallback, double *seconds) {
  const char *text = std::getenv(name);
  *seconds = fallback;
  if (text == nullptr) return true;
  char *end = nullptr;
  errno = 0;
  const double value = std::strtod(text, &end);
  if (end == text || *end != '\0' || errno != 0 || !std::isfinite(value) || value <= 0 ||
      value > MAX_PERIOD_SECONDS) {
    std::fprintf(stderr, "kx7mon: %s must be a number of seconds above 0 and at most %.0f, not \"%s\"\n", name,
                 MAX_PERIOD_SECONDS, text);
    return false;
  }
  *seconds = value;
  return true;
}

void sleep_seconds(double seconds) {
  const double whole = std::floor(seconds);
  struct timespec left = {static_cast<time_t>(whole), static_cast<long>((seconds - whole) * 1e9)};
  while (nanosleep(&left, &left) == -1 && errno == EINTR) {
  }
}

// The monitor's lock in the data directory, held for the life of the
// process: 1 taken, 0 another monitor holds it, -1 no lock file.
int take_monitor_lock() {
  const std::string path = data_path(LOCK_NAME);
  if (path.empty()) return -1;
  unique_fd fd = open_data_file(path, O_RDWR | O_CREAT, 0600);
  if (!fd.valid()) return -1;
  while (flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    return errno == EWOULDBLOCK ? 0 : -1;
  }
  fd.release();  // closed by the process's end, which frees the lock
  return 1;
}

void find_unit(mon::unit_watch *watch, double search_seconds) {
  char what[128];
  std::snprintf(what, sizeof what, "KX7 unit not found; searching again every %g seconds", search_seconds);
  while (kx7_find_adapter(&dev) != 0) {
    watch->failed(nullptr, what);
    sleep_seconds(search_seconds);
  }
  watch->answered(&dev, "KX7 unit found");
  std::string found = std::string("watching the KX7 unit at ") + dev.path;
  mon::report_state_change(mon::syslog_severity::notice, found.c_str());
}

[[noreturn]] void run_monitor(double search_seconds, double check_seconds) {
  set_email_error_once(1);
  mon::unit_watch watch;
  find_unit(&watch, search_seconds);
  for (;;) {
    mon::check_stat(&dev, &watch);
    mon::write_check_metrics(&dev);
    sleep_seconds(check_seconds);
  }
}

int run_test() {
  _email_opts opts;
  if (load_email_options(&opts) != 0) {
    std::printf("Unable to read the e-mail options in %s\n", email_opts_path().c_str());
    return 1;
  }
  const bool found = kx7_find_adapter(&dev) == 0;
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

}  // namespace

int main(int argc, char **argv) {
  const bool test = argc == 2 && std::strcmp(argv[1], "--test") == 0;
  if (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
    usage(stdout);
    return 0;
  }
  if (argc > 1 && !test) {
    usage(stderr);
    return 2;
  }
  if (test) return run_test();
  double search_seconds = 0;
  double check_seconds = 0;
  if (!period_from_env("KX7MON_SEARCH_SECONDS", DEFAULT_SEARCH_SECONDS, &search_seconds) ||
      !period_from_env("KX7MON_CHECK_SECONDS", DEFAULT_CHECK_SECONDS, &check_seconds))
    return 2;
  const int lock = take_monitor_lock();
  if (lock == 0) return 0;  // one monitor is enough
  if (lock < 0) {
    std::fprintf(stderr, "kx7mon: cannot lock %s: %s\n", data_path(LOCK_NAME).c_str(), std::strerror(errno));
    return 1;
  }
  run_monitor(search_seconds, check_seconds);
}
