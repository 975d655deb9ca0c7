// Command-line actions whose read the unit never answers: nothing is sent,
// and a pause that was not sent is not reported as done.
#include <gtest/gtest.h>

#include "cmd-line.h"
#include "home.h"
#include "link/kx7.h"
#include "record.h"
#include "sim_process.h"

namespace kx7::console {
namespace {

TEST(CommandLine, PauseWithAnUnansweredConfigurationReadFails) {
  test::SimProcess sim;
  test::TempHome home(sim);
  static _kx7info info;
  test::init_record(info, sim, TRANSPORT_FILE);
  sim.ctl("log clear");
  sim.ctl("fault noanswer 20 only 4 0");
  _cmd_opts opts{};
  opts.pause = 1;
  EXPECT_EQ(execute_commands(&info, &opts), 255);
  int unanswered = 0;
  for (const auto &r : sim.received()) {
    EXPECT_NE(r.cmd, CMD_REBUILD_COMPARE);
    unanswered += r.outcome == "noanswer";
  }
  EXPECT_EQ(unanswered, 20);
  EXPECT_NE(home.app_log().find(": KX7 Console: Command line --pause: Mirror Copy not paused: the configuration "
                                "could not be read\n"),
            std::string::npos)
      << home.app_log();
}

}  // namespace
}  // namespace kx7::console
