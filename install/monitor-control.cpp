#include "monitor-control.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "base/clock.h"
#include "child.h"
#include "file-ops.h"
#include "install-paths.h"
#include "layout.h"

namespace kx7::inst {

namespace {

constexpr int LOCK_POLL_MS = 10;

// True once no process holds the monitor's lock in this data directory
// (or it has none); a killed monitor lets go of it as it ends.
bool monitor_lock_free(int wait_ms) {
  const std::string path = data_path(MONITOR_LOCK_NAME);
  for (int waited = 0;; waited += LOCK_POLL_MS) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return true;  // none, or one the monitor itself cannot lock either
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    if (free) return true;
    if (waited >= wait_ms) return false;
    sleep_ms(LOCK_POLL_MS);
  }
}

}  // namespace

bool stop_monitor(std::string *why) {
  const RunResult r = run_capture({"pkill", "-9", MONITOR_PROGRAM});
  if (r.started && (r.status == 0 || r.status == 1)) return true;
  *why = r.started ? "pkill ended with status " + std::to_string(r.status) : r.error;
  return false;
}

bool start_monitor(std::string *why, int wait_ms) {
  if (!monitor_lock_free(wait_ms)) {
    *why = "a monitor still runs for " + data_dir() + "; no second one was started";
    return false;
  }
  return start_detached({MONITOR_PROGRAM}, link_dir(), why);
}

}  // namespace kx7::inst
