// Work that must be done however a program ends, also by a terminating
// signal (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE): starting a stopped
// monitor again, removing a half-written download. A hook runs inside the
// signal handler, newest first, so it may make async-signal-safe calls
// only; then the program's own action for the signal follows (its handler,
// or the default), as if no hook had been there. A signal the program
// ignores stays ignored.
#pragma once

#include <signal.h>

namespace kx7 {

using fatal_signal_fn = void (*)(int sig);

class fatal_signal_hook {
 public:
  explicit fatal_signal_hook(fatal_signal_fn fn);
  ~fatal_signal_hook();
  fatal_signal_hook(const fatal_signal_hook &) = delete;
  fatal_signal_hook &operator=(const fatal_signal_hook &) = delete;

 private:
  int slot_;              // -1 when every slot was taken
  unsigned generation_;   // the hooks' generation it was added to
};

// Holds the terminating signals above for its lifetime: one that comes
// meanwhile takes effect as it ends, so the work it spans (a file renamed
// into place, a record brought up to date) is done whole or not begun.
class fatal_signals_held {
 public:
  fatal_signals_held();
  ~fatal_signals_held();
  fatal_signals_held(const fatal_signals_held &) = delete;
  fatal_signals_held &operator=(const fatal_signals_held &) = delete;

 private:
  sigset_t old_;
};

// The signal's name ("SIGTERM"), for those above; "a signal" for others.
// Async-signal-safe.
const char *fatal_signal_name(int sig);

}  // namespace kx7
