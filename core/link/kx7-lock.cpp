// The exchange lock: one program at a time talks to a unit, whatever HOME
// each runs with, so that none takes another's reply.
#include "link/exchange-lock.h"

#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>

#include "internal/kx7-internal.h"
#include "internal/lock-file.h"
#include "app/paths.h"
#include "link/exchange-deadline.h"

namespace kx7 {

namespace {
constexpr const char *SOURCE = "send_command_kx7";

int wait_bound_ms = EXCHANGE_LOCK_WAIT_MS;
bool unusable_logged = false;  // an unusable lock file is said once per run
thread_local std::string held_path;  // the unit path this thread holds the lock of

// The wait for the lock blocks in flock(2). A one-shot timer ends it at the
// bound by sending this thread a signal whose handler does nothing, set
// without SA_RESTART so that flock returns EINTR. No program here uses this
// signal; the handler and the thread's mask are put back after the wait.
int wait_signal() { return SIGRTMIN + 3; }

void on_wait_signal(int) {}

class wait_timer {
 public:
  explicit wait_timer(std::chrono::milliseconds bound) {
    struct sigaction action{};
    action.sa_handler = on_wait_signal;
    sigemptyset(&action.sa_mask);
    sigaction(wait_signal(), &action, &old_action_);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, wait_signal());
    pthread_sigmask(SIG_UNBLOCK, &unblock, &old_mask_);
    sigevent event{};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = wait_signal();
    event._sigev_un._tid = gettid();
    created_ = timer_create(CLOCK_MONOTONIC, &event, &timer_) == 0;
    if (!created_) return;
    itimerspec when{};
    when.it_value.tv_sec = static_cast<time_t>(bound.count() / 1000);
    when.it_value.tv_nsec = static_cast<long>(bound.count() % 1000) * 1000000L;
    if (when.it_value.tv_sec == 0 && when.it_value.tv_nsec == 0) when.it_value.tv_nsec = 1;
    armed_ = timer_settime(timer_, 0, &when, nullptr) == 0;
  }
  ~wait_timer() {
    // In this order: a signal raised before the delete is taken by the
    // handler on the way out of timer_delete, while it is still unblocked.
    if (created_) timer_delete(timer_);
    pthread_sigmask(SIG_SETMASK, &old_mask_, nullptr);
    sigaction(wait_signal(), &old_action_, nullptr);
  }
  wait_timer(const wait_timer &) = delete;
  wait_timer &operator=(const wait_timer &) = delete;
  bool armed() const { return armed_; }

 private:
  timer_t timer_{};
  bool created_ = false;
  bool armed_ = false;
  struct sigaction old_action_{};
  sigset_t old_mask_{};
};

enum class taken { yes, timed_out, failed };

// On taken::failed, err holds the reason.
taken take_within(int fd, std::chrono::milliseconds bound, int &err) {
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) return taken::yes;
  err = errno;
  if (err != EWOULDBLOCK) return taken::failed;
  // A timer of no time is a disarmed one: the wait would never end.
  if (bound.count() <= 0) return taken::timed_out;
  const auto deadline = std::chrono::steady_clock::now() + bound;
  const wait_timer timer(bound);
  if (!timer.armed()) {
    err = errno;
    return taken::failed;
  }
  for (;;) {
    if (flock(fd, LOCK_EX) == 0) return taken::yes;
    err = errno;
    if (err != EINTR) return taken::failed;
    // Another signal's handler may end the wait early too: wait on.
    if (std::chrono::steady_clock::now() >= deadline) return taken::timed_out;
  }
}

void log_unusable(const std::string &name, const char *why) {
  if (unusable_logged) return;
  unusable_logged = true;
  log_device_error(SOURCE, "exchange lock %s: %s; exchanges go on without it", name.c_str(), why);
}

}  // namespace

void set_exchange_lock_wait_ms(int ms) { wait_bound_ms = ms > 0 ? ms : 0; }

exchange_lock::exchange_lock(const char *unit_path) {
  if (!held_path.empty() && held_path == unit_path) {
    ok_ = true;  // this thread holds it already
    return;
  }
  const std::string name = exchange_lock_path(unit_path);
  std::string why;
  fd_ = open_lock_file(name, &why);
  if (!fd_.valid()) {
    log_unusable(name, why.c_str());
    ok_ = true;
    return;
  }
  // The run's time limit, when nearer, bounds the wait too.
  const int64_t left = exchange_ms_left();
  const bool limited = left >= 0 && left < wait_bound_ms;
  const int64_t bound = limited ? left : wait_bound_ms;
  int err = 0;
  taken result = take_within(fd_.get(), std::chrono::milliseconds(bound), err);
  // A lock file replaced while this program waited on it keeps no one out.
  for (int again = 0; result == taken::yes && !lock_file_in_place(fd_.get(), name) && again < 3; ++again) {
    fd_ = open_lock_file(name, &why);
    if (!fd_.valid()) break;
    result = take_within(fd_.get(), std::chrono::milliseconds(bound), err);
  }
  if (!fd_.valid()) {
    log_unusable(name, why.c_str());
    ok_ = true;
    return;
  }
  switch (result) {
    case taken::yes:
      ok_ = true;
      owner_ = true;
      outer_path_ = held_path;
      held_path = unit_path;
      return;
    case taken::timed_out:
      if (limited) note_deadline_cut(deadline_cut::lock_wait);
      log_device_error(SOURCE, "%s is in use by another program: its lock %s was not free within %lld ms",
                       unit_path, name.c_str(), static_cast<long long>(bound));
      fd_.reset();
      return;
    case taken::failed:
      log_unusable(name, std::strerror(err));
      fd_.reset();
      ok_ = true;
      return;
  }
}

exchange_lock::~exchange_lock() {
  if (owner_) held_path = outer_path_;
  // Closing the file's only descriptor releases the lock.
}

}  // namespace kx7
