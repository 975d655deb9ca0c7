// The mirror copy's counting with time, straight on the engine.
#include <gtest/gtest.h>

#include "copy-engine.h"
#include "unit-buffers.h"
#include "unit-defaults.h"

namespace kx7::test {
namespace {

// Nanoseconds per second, since tick takes times in nanoseconds.
constexpr uint64_t S = 1000000000;

class SimCopyEngine : public ::testing::Test {
 protected:
  sim::Block array = sim::factory_array();
  sim::Block config = sim::factory_config();
  sim::CopyEngine copy;
  // The clock starts at ten seconds. start ticks at this time first, so elapsed time is measured
  // from here.
  uint64_t now = 10 * S;

  // Ticks first so counting starts from now, then sets the rate in sectors per second and requires
  // the copy to be accepted.
  void start(uint64_t rate) {
    copy.tick(array, now);
    copy.set_rate(rate);
    ASSERT_EQ(copy.start(array, config), sim::status::DONE);
  }
  void run(uint64_t ns) {
    now += ns;
    copy.tick(array, now);
  }
};

TEST_F(SimCopyEngine, CountsAtTheRateAndKeepsFractions) {
  config[sim::cfg::COPY_PERCENT] = 0;  // counts as 100
  start(3);
  // A copy_percent of zero counts as 100, so total is the full 976773168 sectors.
  EXPECT_EQ(copy.total(), 976773168u);
  // Ten ticks of 0.1 s at 3 per second give exactly 3. Partial sectors therefore carry over
  // between ticks instead of being lost on each one.
  for (int i = 0; i < 10; ++i) run(S / 10);
  EXPECT_EQ(copy.done(), 3u) << "tenths of a second add up";
  // S/3 + 1 ns at 3 per second is just over one sector.
  run(S / 3 + 1);  // a whole sector at last
  EXPECT_EQ(copy.done(), 4u);
}

TEST_F(SimCopyEngine, CompletesIntoTheChosenStatus) {
  for (uint8_t end : {uint8_t{2}, uint8_t{0}}) {
    array = sim::factory_array();
    copy.set_done_status(end);
    config[sim::cfg::COPY_PERCENT] = 1;
    // With copy_percent 1 and a rate of 1e9 per second, one second covers the whole total.
    start(1000000000);
    EXPECT_EQ(array[sim::arr::DATA_IDENTICAL], 0);
    run(S);
    EXPECT_EQ(array[sim::arr::STATUS], end);
    EXPECT_EQ(array[sim::arr::DATA_IDENTICAL], 1);
    EXPECT_EQ(copy.done(), copy.total());
  }
}

TEST_F(SimCopyEngine, FrozenCountsStayUntilARateIsSet) {
  start(1000);
  // set_counts freezes done at 10 through a minute of ticks. set_rate(10) then resumes counting: 2
  // s adds 20, giving 30.
  copy.set_counts(10, 100);
  run(60 * S);
  EXPECT_EQ(copy.done(), 10u);
  EXPECT_TRUE(copy.frozen());
  copy.set_rate(10);
  run(2 * S);
  EXPECT_EQ(copy.done(), 30u);
}

TEST_F(SimCopyEngine, StatusSetByHandStopsAndStartsTheCounting) {
  start(100);
  run(S);
  // While the array status reads IDLE the engine adds nothing. Once it is back to IN_PROGRESS,
  // counting resumes from 100.
  array[sim::arr::STATUS] = sim::astat::IDLE;
  run(S);
  EXPECT_EQ(copy.done(), 100u);
  array[sim::arr::STATUS] = sim::astat::IN_PROGRESS;
  run(S);
  EXPECT_EQ(copy.done(), 200u);
}

TEST_F(SimCopyEngine, FailureMarksTheDriveAndEndsTheCopy) {
  start(100);
  // fail on drive 1 ends the copy in the given status and marks the failure. It leaves the drive
  // present but unusable, so a new start is refused with NOT_NOW.
  copy.fail(array, 1, sim::astat::COMPLETED, false);
  EXPECT_EQ(array[sim::arr::STATUS], 2);
  EXPECT_EQ(array[sim::arr::FAILURE_MARK], 0xAA);
  EXPECT_FALSE(sim::drive_usable(array, 1));
  EXPECT_TRUE(sim::drive_present(array, 1));
  EXPECT_EQ(copy.start(array, config), sim::status::NOT_NOW);
}

}  // namespace
}  // namespace kx7::test
