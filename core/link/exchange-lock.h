// The lock that keeps one unit's exchanges apart across programs.
#pragma once

#include <string>

#include "base/unique-fd.h"

namespace kx7 {

// Keeps one unit's exchanges apart across programs (console, monitor, GUI):
// an exclusive flock(2) on the unit's lock file (paths.h,
// exchange_lock_path), held for the life of the object. Waiting for another
// program's exchange blocks, up to the bound (or the run's time limit,
// exchange-deadline.h, when nearer); past it the lock is not had, the wait
// is logged, and the exchange must not go on (ok() is false).
// A lock file that cannot be used (no lock directory, a file of another
// user, a planted link) is logged once per process and the exchange goes
// on without it: the reply checks still refuse a crossed reply.
// Within one thread an inner lock of the path already held is a no-op, so
// discovery can hold a volume's lock across a probe and its tidying.
class exchange_lock {
 public:
  explicit exchange_lock(const char *unit_path);
  ~exchange_lock();
  exchange_lock(const exchange_lock &) = delete;
  exchange_lock &operator=(const exchange_lock &) = delete;
  bool ok() const { return ok_; }

 private:
  unique_fd fd_;
  bool ok_ = false;
  bool owner_ = false;        // this object took the lock (not nested)
  std::string outer_path_;    // what this thread held before, given back on release
};

// The longest wait for another program's exchange, in milliseconds:
// 30,000 unless a test shortens it.
constexpr int EXCHANGE_LOCK_WAIT_MS = 30000;
void set_exchange_lock_wait_ms(int ms);

}  // namespace kx7
