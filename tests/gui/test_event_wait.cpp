// The GUI's long waits: a local event loop that keeps serving timers, ends
// on its condition, its limit or the application's quit, and a child
// waited for without blocking, stopped when asked.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include "event-wait.h"

namespace kx7::gui {
namespace {

pid_t sleeper(const char *seconds) {
  const pid_t pid = fork();
  if (pid == 0) {
    execlp("sleep", "sleep", seconds, static_cast<char *>(nullptr));
    _exit(127);
  }
  return pid;
}

TEST(EventWait, ServesTimersUntilTheConditionOrTheLimit) {
  int ticks = 0;
  QTimer other;
  QObject::connect(&other, &QTimer::timeout, [&] { ++ticks; });
  other.start(10);
  QElapsedTimer clock;
  clock.start();
  EXPECT_EQ(wait_in_event_loop(2000, 5, [&] { return ticks >= 5; }), wait_end::done);
  EXPECT_LT(clock.elapsed(), 1500);
  clock.restart();
  EXPECT_EQ(wait_in_event_loop(150, 5, [] { return false; }), wait_end::time_up);
  EXPECT_GE(clock.elapsed(), 150);
  const int before = ticks;
  EXPECT_EQ(wait_in_event_loop(100, 0), wait_end::time_up) << "a plain pause";
  EXPECT_GT(ticks, before);
  EXPECT_EQ(wait_in_event_loop(5000, 5, [] { return true; }), wait_end::done) << "already true: no wait";
}

// The application ending its loops ends the wait at once; the caller is
// told, so it never loops on a wait that cannot wait any more.
TEST(EventWait, TheApplicationQuittingEndsTheWait) {
  QTimer::singleShot(50, [] { QCoreApplication::exit(3); });
  wait_end inner = wait_end::done;
  QTimer::singleShot(0, [&] {
    inner = wait_in_event_loop(-1, 10, [] { return false; });
    QCoreApplication::exit(4);
  });
  QElapsedTimer clock;
  clock.start();
  QCoreApplication::exec();
  EXPECT_EQ(inner, wait_end::quitting);
  EXPECT_LT(clock.elapsed(), 5000);
}

TEST(EventWait, AChildIsWaitedForStoppedOrKilled) {
  int status = 0;
  const pid_t quick = sleeper("0.05");
  EXPECT_EQ(wait_child_in_event_loop(quick, 5000, 10, {}, &status), child_wait::ended);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  int asks = 0;
  const pid_t stopped = sleeper("30");
  QElapsedTimer clock;
  clock.start();
  EXPECT_EQ(wait_child_in_event_loop(stopped, 60000, 10, [&] { return ++asks == 3; }, &status), child_wait::ended);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "told to end";
  EXPECT_LT(clock.elapsed(), 5000);

  const pid_t slow = sleeper("30");
  EXPECT_EQ(wait_child_in_event_loop(slow, 100, 10, {}, &status), child_wait::killed);
  EXPECT_EQ(waitpid(slow, nullptr, WNOHANG), -1) << "reaped";
}

}  // namespace
}  // namespace kx7::gui
