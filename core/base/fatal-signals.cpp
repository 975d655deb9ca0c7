#include "base/fatal-signals.h"

#include <signal.h>

namespace kx7 {

namespace {

constexpr int SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};
constexpr int SIGNAL_COUNT = sizeof SIGNALS / sizeof SIGNALS[0];
constexpr int MAX_HOOKS = 8;

// Written with the signals blocked, read by the handler.
fatal_signal_fn hooks[MAX_HOOKS];
int hook_count = 0;  // slots in use from 0; a freed slot holds nullptr
unsigned generation = 0;  // counts the signals that ran the hooks
struct sigaction saved[SIGNAL_COUNT];

using blocked = fatal_signals_held;

void restore_actions() {
  for (int i = 0; i < SIGNAL_COUNT; ++i) sigaction(SIGNALS[i], &saved[i], nullptr);
}

void on_signal(int sig) {
  // Each hook runs once: the program's own action is back before any runs.
  restore_actions();
  const int count = hook_count;
  hook_count = 0;
  ++generation;
  for (int i = count; i-- > 0;)
    if (hooks[i] != nullptr) hooks[i](sig);
  // Blocked while this handler runs: the program's own action follows as
  // soon as it returns.
  raise(sig);
}

void install() {
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  for (int sig : SIGNALS) sigaddset(&action.sa_mask, sig);
  for (int i = 0; i < SIGNAL_COUNT; ++i) {
    sigaction(SIGNALS[i], nullptr, &saved[i]);
    if (saved[i].sa_handler != SIG_IGN) sigaction(SIGNALS[i], &action, nullptr);
  }
}

bool any_hook() {
  for (int i = 0; i < hook_count; ++i)
    if (hooks[i] != nullptr) return true;
  return false;
}

}  // namespace

fatal_signal_hook::fatal_signal_hook(fatal_signal_fn fn) : slot_(-1), generation_(0) {
  const blocked guard;
  generation_ = generation;
  if (hook_count == MAX_HOOKS) return;
  if (!any_hook()) {
    hook_count = 0;
    install();
  }
  slot_ = hook_count;
  hooks[hook_count++] = fn;
}

fatal_signal_hook::~fatal_signal_hook() {
  if (slot_ < 0) return;
  const blocked guard;
  // A signal already ran every hook and put the program's actions back.
  if (generation_ != generation) return;
  hooks[slot_] = nullptr;
  while (hook_count > 0 && hooks[hook_count - 1] == nullptr) --hook_count;
  if (hook_count == 0) restore_actions();
}

fatal_signals_held::fatal_signals_held() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : SIGNALS) sigaddset(&set, sig);
  sigprocmask(SIG_BLOCK, &set, &old_);
}

fatal_signals_held::~fatal_signals_held() { sigprocmask(SIG_SETMASK, &old_, nullptr); }

const char *fatal_signal_name(int sig) {
  switch (sig) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    case SIGQUIT: return "SIGQUIT";
    case SIGPIPE: return "SIGPIPE";
    default: return "a signal";
  }
}

}  // namespace kx7
