// --get and --set whose read of the configuration the unit never answers:
// nothing is printed as a value and nothing is written.
#include <gtest/gtest.h>

#include "home.h"
#include "link/kx7.h"
#include "record.h"
#include "settings-cmd.h"
#include "sim_process.h"

namespace kx7::console {
namespace {

TEST(SettingsCommand, AnUnansweredReadWritesNothing) {
  test::SimProcess sim;
  test::TempHome home(sim);
  static _kx7info info;
  test::init_record(info, sim, TRANSPORT_FILE);
  setting_changes changes;
  changes.values[static_cast<size_t>(setting_id::copy_percent)] = 40;
  for (const bool set : {true, false}) {
    SCOPED_TRACE(set ? "--set" : "--get all");
    sim.ctl("log clear");
    sim.ctl("fault noanswer 20 only 4 0");
    testing::internal::CaptureStdout();
    EXPECT_EQ(set ? set_command(&info, changes, true) : get_command(&info, GET_ALL, false), 255);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    int unanswered = 0;
    for (const auto &r : sim.received()) {
      EXPECT_NE(r.cmd, CMD_WRITE_BUFFER);
      unanswered += r.outcome == "noanswer";
    }
    EXPECT_EQ(unanswered, 20);
  }
  EXPECT_EQ(sim.ctl("field copy_percent"), "100");
}

}  // namespace
}  // namespace kx7::console
