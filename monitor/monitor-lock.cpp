/*
 * Takes the one-per-data-directory monitor lock by opening kx7mon.lock under the data path. It
 * then polls a non-blocking exclusive flock every 200 ms for up to MONITOR_LOCK_WAIT_SECONDS. On
 * success it keeps the descriptor open for the life of the process.
 */
#include "monitor-lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <cstring>

#include "app/data-file.h"
#include "app/paths.h"
#include "base/clock.h"

namespace kx7::mon {

namespace {
constexpr const char *LOCK_NAME = "kx7mon.lock";
constexpr int RETRY_MS = 200;

unique_fd open_lock_file(const std::string &path) {
  unique_fd fd = open_data_file(path, O_RDWR | O_CREAT, 0600);
  // Any open failure other than EINVAL or ELOOP gets a read-only retry; those two errors end the
  // attempt.
  if (!fd.valid() && errno != EINVAL && errno != ELOOP) fd = open_data_file(path, O_RDONLY);
  return fd;
}
}  // namespace

lock_result take_monitor_lock(std::string *why) {
  const std::string path = data_path(LOCK_NAME);
  if (path.empty()) {
    *why = "HOME is not set";
    return lock_result::unavailable;
  }
  unique_fd fd = open_lock_file(path);
  if (!fd.valid()) {
    *why = path + ": " + std::strerror(errno);
    return lock_result::unavailable;
  }
  const int64_t deadline = monotonic_ms() + static_cast<int64_t>(MONITOR_LOCK_WAIT_SECONDS * 1000);
  while (flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    // An interrupted call is retried at once, without sleeping or checking the deadline.
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) {
      *why = path + ": " + std::strerror(errno);
      return lock_result::unavailable;
    }
    if (monotonic_ms() >= deadline) return lock_result::held_elsewhere;
    sleep_ms(RETRY_MS);
  }
  fd.release();  // closed by the process's end, which frees the lock
  return lock_result::taken;
}

}  // namespace kx7::mon
