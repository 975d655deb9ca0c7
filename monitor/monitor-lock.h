// One monitor per data directory: an flock on .orvanekx7/kx7mon.lock, held
// for the life of the process (the kernel frees it when the process ends,
// however it ends).
#pragma once

#include <string>

namespace kx7::mon {

// How long a lock held by another monitor is waited for: a monitor stopped
// just before this one started may still be ending.
constexpr double MONITOR_LOCK_WAIT_SECONDS = 10;

enum class lock_result {
  taken,           // this monitor holds the lock
  held_elsewhere,  // another monitor held it for the whole wait
  unavailable,     // no lock file could be opened or locked; *why says why
};

// An existing lock file that cannot be opened for writing (a read-only or
// full data directory) is locked through a read-only descriptor: flock
// needs no write access.
lock_result take_monitor_lock(std::string *why);

}  // namespace kx7::mon
