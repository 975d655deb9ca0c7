/*
 * Finds, stops and starts the monitor of this HOME through its lock file. state_of probes the lock
 * with a non-blocking exclusive flock and lets go at once, so the probe never keeps a starting
 * monitor out. stop_monitor kills with SIGKILL only holders named MONITOR_PROGRAM that do not run
 * under MONITOR_SERVICE, then polls until the lock is free. start_monitor waits for a free lock,
 * starts one detached monitor, and then polls until that monitor holds the lock.
 */
#include "monitor-control.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>

#include <cerrno>

#include "app/data-file.h"
#include "base/clock.h"
#include "child.h"
#include "layout.h"
#include "lock-holders.h"
#include "places.h"

namespace kx7::inst {

namespace {

constexpr int LOCK_POLL_MS = 20;
constexpr int LOCK_FILE_MODE = 0600;

enum class lock_state { none, free, held, unusable };

// The lock file opened as the monitor opens it (app/data-file.h: a regular
// file only, never waiting on a FIFO), made when create and missing.
unique_fd open_lock(bool create) {
  // A read-write open is tried first. EINVAL, ELOOP and ENOENT are left for the caller, which
  // reads errno to tell a missing lock from one it cannot use. Any other failure retries
  // read-only, which is enough for flock.
  unique_fd fd = open_data_file(monitor_lock_path(), create ? O_RDWR | O_CREAT : O_RDWR, LOCK_FILE_MODE);
  if (!fd.valid() && errno != EINVAL && errno != ELOOP && errno != ENOENT)
    fd = open_data_file(monitor_lock_path(), O_RDONLY);
  return fd;
}

lock_state state_of(int fd) {
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    ::flock(fd, LOCK_UN);
    return lock_state::free;
  }
  // EWOULDBLOCK means another holder; any other flock error makes the lock unusable.
  return errno == EWOULDBLOCK ? lock_state::held : lock_state::unusable;
}

lock_state lock_now() {
  const unique_fd fd = open_lock(false);
  if (fd.valid()) return state_of(fd.get());
  // errno is still that of the last failed open in open_lock.
  return errno == ENOENT ? lock_state::none : lock_state::unusable;
}

// Polls the lock until it is (held) or is not (!held) held, at most wait_ms.
bool wait_for_lock(int fd, bool held, int wait_ms) {
  // With wait_ms 5000 and a 20 ms poll, the state is checked at 0, 20, ... 5000 ms: 251 checks and
  // 250 sleeps.
  for (int waited = 0;; waited += LOCK_POLL_MS) {
    if ((state_of(fd) == lock_state::held) == held) return true;
    if (waited >= wait_ms) return false;
    sleep_ms(LOCK_POLL_MS);
  }
}

std::string unusable_lock() {
  return monitor_lock_path() + " is not a regular file the monitor can lock; remove it, then start " +
         MONITOR_PROGRAM;
}

std::string service_note() {
  return std::string("The monitor of ") + data_dir_path() + " runs under " + MONITOR_SERVICE +
         ", the package's service: it was left to the service (systemctl restart " + MONITOR_SERVICE + ").";
}

}  // namespace

// A missing, free or unusable lock all count as not running.
bool monitor_running() { return lock_now() == lock_state::held; }

bool stop_monitor(MonitorStop *result, std::string *why) {
  *result = MonitorStop{};
  const lock_state now = lock_now();
  // An unusable lock is only reported; the stop still succeeds.
  if (now == lock_state::unusable) result->note = unusable_lock() + "; no monitor was stopped";
  if (now != lock_state::held) return true;
  const std::vector<LockHolder> holders = lock_holders(monitor_lock_path());
  if (holders.empty()) result->note = "something holds " + monitor_lock_path() + ", but no process has it open";
  // Every holder is handled in turn, and a later note replaces an earlier one.
  for (const LockHolder &h : holders) {
    if (h.name != MONITOR_PROGRAM) {
      result->note = "pid " + std::to_string(h.pid) + " (" + h.name + ") has " + monitor_lock_path() +
                     " open and is not a " + MONITOR_PROGRAM + "; it was left alone";
    } else if (h.service == MONITOR_SERVICE) {
      result->by_service = true;
      result->note = service_note();
    } else if (::kill(h.pid, SIGKILL) == 0) {
      result->stopped = true;
    }
  }
  // Nothing was killed, for example because only the service's monitor holds the lock: there is
  // nothing to wait for.
  if (!result->stopped) return true;
  const unique_fd fd = open_lock(false);
  // A lock file that can no longer be opened counts as released.
  if (!fd.valid() || wait_for_lock(fd.get(), false, MONITOR_GONE_WAIT_MS)) return true;
  *why = "the monitor of " + data_dir_path() + " still holds its lock";
  return false;
}

bool start_monitor(std::string *why, std::string *note, int wait_ms) {
  // Creates the lock with mode 0600 when it is missing.
  const unique_fd fd = open_lock(true);
  if (!fd.valid()) {
    *why = errno == EINVAL || errno == ELOOP ? unusable_lock() : system_error("open " + monitor_lock_path());
    return false;
  }
  if (!wait_for_lock(fd.get(), false, wait_ms)) {
    // A lock still held after wait_ms is fine only when the service's own monitor holds it.
    for (const LockHolder &h : lock_holders(monitor_lock_path())) {
      if (h.name == MONITOR_PROGRAM && h.service == MONITOR_SERVICE) {
        *note = service_note();
        return true;
      }
    }
    *why = "a monitor still runs for " + data_dir_path() + "; no second one was started";
    return false;
  }
  if (!start_detached({MONITOR_PROGRAM}, link_dir(), why)) return false;
  // The new monitor counts as started only once it holds the lock within MONITOR_UP_WAIT_MS.
  if (wait_for_lock(fd.get(), true, MONITOR_UP_WAIT_MS)) return true;
  *why = std::string(MONITOR_PROGRAM) + " was started but does not run: it did not keep the lock " +
         monitor_lock_path();
  return false;
}

}  // namespace kx7::inst
