/*
 * Keeps the number of the stop signal in a flag that the handler sets and the code polls.
 * install_stop_handlers must run first, pause_seconds sleeps until the time is up or the flag is
 * set, and stop_now reads the flag, logs it and raises the same signal again.
 */
#include "stop-signal.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <initializer_list>

#include "app/app-log.h"
#include "source.h"

namespace kx7::mon {

namespace {
// Holds the signal number, not a bool, so stop_now can raise the same signal again.
volatile sig_atomic_t asked = 0;

void on_stop(int sig) { asked = sig; }
}  // namespace

void install_stop_handlers() {
  struct sigaction sa{};
  sa.sa_handler = on_stop;
  sigemptyset(&sa.sa_mask);
  // No SA_RESTART: a sleep returns at once. SA_RESETHAND: a second signal
  // finds the default action and ends the process.
  sa.sa_flags = SA_RESETHAND;
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &sa, nullptr);
}

int stop_signal() { return asked; }

void pause_seconds(double seconds) {
  const double whole = std::floor(seconds);
  struct timespec left = {static_cast<time_t>(whole), static_cast<long>((seconds - whole) * 1e9)};
  // nanosleep writes the time still left back into left, so an interruption by some other signal
  // sleeps on for only the rest.
  while (nanosleep(&left, &left) == -1 && errno == EINTR && asked == 0) {
  }
}

void stop_now() {
  const int sig = asked;
  char text[128];
  std::snprintf(text, sizeof text, "kx7mon stopped by signal %d (%s)", sig, strsignal(sig));
  write_kx7_app_log(MONITOR_SOURCE, text);
  // raise now ends the process by this signal, so its parent sees it; the _exit code of 128 + sig
  // is used only if raise returns.
  signal(sig, SIG_DFL);
  raise(sig);
  _exit(128 + sig);
}

}  // namespace kx7::mon
