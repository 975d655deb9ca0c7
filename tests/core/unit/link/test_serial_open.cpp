// A serial port that cannot be opened: one log line, and no attempt to set
// up a descriptor that does not exist.
#include <gtest/gtest.h>

#include <string>

#include "link/kx7.h"
#include "home.h"
#include "sim_process.h"
#include "internal/kx7-internal.h"

namespace kx7 {
namespace {

TEST(SerialOpen, AFailedOpenLogsOneLine) {
  test::TempHome home;
  const std::string port = home.path() + "/no-serial/ttyS7";
  EXPECT_LT(open_serial_port(port.c_str()), 0);
  const std::string log = home.app_log();
  const std::string line = ": Serial Port: unable to open " + port + ":  No such file or directory";
  EXPECT_NE(log.find(line), std::string::npos) << log;
  EXPECT_EQ(log.find(": Serial Port: "), log.rfind(": Serial Port: ")) << log;  // the only one
}

}  // namespace
}  // namespace kx7
