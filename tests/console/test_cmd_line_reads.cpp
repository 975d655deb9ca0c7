// Command-line actions whose read the unit never answers: nothing is sent,
// and a pause that was not sent is not reported as done; --get prints no
// value and --set writes nothing.
#include <gtest/gtest.h>

#include "cmd-line.h"
#include "home.h"
#include "link/kx7.h"
#include "record.h"
#include "settings-cmd.h"
#include "sim_process.h"

namespace kx7::console {
namespace {

// How many buffers the unit received unanswered; none may carry `forbidden`.
int unanswered_without(test::SimProcess &sim, int forbidden) {
  int unanswered = 0;
  for (const auto &r : sim.received()) {
    EXPECT_NE(r.cmd, forbidden);
    unanswered += r.outcome == "noanswer";
  }
  return unanswered;
}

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
  EXPECT_EQ(unanswered_without(sim, CMD_REBUILD_COMPARE), 20);
  EXPECT_NE(home.app_log().find(": KX7 Console: Command line --pause: Mirror Copy not paused: the configuration "
                                "could not be read\n"),
            std::string::npos)
      << home.app_log();
}

TEST(CommandLine, GetAndSetWithAnUnansweredReadWriteNothing) {
  test::SimProcess sim;
  test::TempHome home(sim);
  static _kx7info info;
  test::init_record(info, sim, TRANSPORT_FILE);
  setting_changes changes;
  changes.add(setting_id::copy_percent, 40);
  for (const bool set : {true, false}) {
    SCOPED_TRACE(set ? "--set" : "--get all");
    sim.ctl("log clear");
    sim.ctl("fault noanswer 20 only 4 0");
    testing::internal::CaptureStdout();
    EXPECT_EQ(set ? set_command(&info, changes, true) : get_command(&info, GET_ALL, false), 255);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(unanswered_without(sim, CMD_WRITE_BUFFER), 20);
  }
  EXPECT_EQ(sim.ctl("field copy_percent"), "100");
}

}  // namespace
}  // namespace kx7::console
