// The GUI tests' entry: one QApplication on the offscreen platform for the
// whole run, then GoogleTest. No session bus: without one, libdbus forks a
// "dbus-launch" from this threaded process when a display is set, and under
// AddressSanitizer such a child can deadlock on an allocator lock and spin.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

int main(int argc, char **argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kx7-no-session-bus", 1);
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
