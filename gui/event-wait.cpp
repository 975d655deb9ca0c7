#include "event-wait.h"

#include <sys/wait.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <csignal>

namespace kx7::gui {

namespace {
constexpr long STOP_WAIT_MS = 5000;  // for a child told to end
constexpr int STOP_STEP_MS = 20;
}  // namespace

wait_end wait_in_event_loop(long limit_ms, int step_ms, const std::function<bool()> &done) {
  if (done && done()) return wait_end::done;
  if (limit_ms == 0) return wait_end::time_up;
  QEventLoop loop;
  QElapsedTimer clock;
  clock.start();
  QTimer tick;
  // Without a condition only the limit ends the wait: one timer for it.
  const long step = done ? std::max(step_ms, 1) : limit_ms;
  tick.setInterval(static_cast<int>(limit_ms > 0 ? std::min(step, limit_ms) : step));
  wait_end result = wait_end::quitting;
  auto end = [&](wait_end how) {
    result = how;
    tick.stop();
    loop.exit(0);
  };
  QObject::connect(&tick, &QTimer::timeout, [&] {
    if (done && done())
      end(wait_end::done);
    else if (limit_ms > 0 && clock.elapsed() >= limit_ms)
      end(wait_end::time_up);
  });
  tick.start();
  loop.exec();
  // Returned without end(): the application told every loop to quit.
  return result;
}

child_wait wait_child_in_event_loop(pid_t pid, long limit_ms, int step_ms, const std::function<bool()> &stop,
                                    int *status) {
  child_wait how = child_wait::killed;
  const wait_end end = wait_in_event_loop(limit_ms, step_ms, [&] {
    const pid_t got = waitpid(pid, status, WNOHANG);
    if (got == pid) {
      how = child_wait::ended;
      return true;
    }
    if (got < 0 && errno != EINTR) {
      how = child_wait::lost;
      return true;
    }
    return stop && stop();
  });
  if (end == wait_end::done && how != child_wait::killed) return how;
  // Stopped, out of time or the application ending: the child goes. Its
  // wait status then says how it ended; past the limit it is a killing.
  kill(pid, SIGTERM);
  const child_wait stopped = wait_child_limited(pid, STOP_WAIT_MS, STOP_STEP_MS, status);
  if (stopped == child_wait::lost) return stopped;
  return end == wait_end::time_up ? child_wait::killed : stopped;
}

}  // namespace kx7::gui
