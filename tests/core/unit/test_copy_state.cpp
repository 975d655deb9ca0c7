// The time left of a copy that a screen follows from some poll on.
#include <gtest/gtest.h>

#include "unit/copy-state.h"
#include "link/field-map.h"

namespace kx7 {
namespace {

constexpr uint64_t TOTAL = 1000000;  // sectors
constexpr uint64_t RATE = 1000;      // sectors a second: the whole copy takes 1000 s

// The copy's count at second t after it started.
uint64_t done_at(int64_t t) { return static_cast<uint64_t>(t) * RATE; }

TEST(FollowCopyTimeLeft, JoinedHalfWayCountsOnlyWhatWasCopiedSince) {
  copy_baseline base;
  const int64_t joined = 500;  // the screen opens at 50%: 500 s are left
  EXPECT_TRUE(follow_copy_time_left(&base, done_at(joined), TOTAL, joined).calculating);
  for (int64_t t : {joined + 1, joined + 10, joined + 100}) {
    const copy_time_left left = follow_copy_time_left(&base, done_at(t), TOTAL, t);
    ASSERT_FALSE(left.calculating) << t;
    EXPECT_EQ(left.remaining, 1000 - t) << t;
    EXPECT_EQ(left.minutes, (1000 - t) / 60) << t;
  }
}

TEST(FollowCopyTimeLeft, WaitsForProgressAndStartsOverForANewCopy) {
  copy_baseline base;
  EXPECT_TRUE(follow_copy_time_left(&base, 0, TOTAL, 100).calculating);
  // Time passes but nothing is copied: still no rate.
  EXPECT_TRUE(follow_copy_time_left(&base, 0, TOTAL, 130).calculating);
  EXPECT_EQ(follow_copy_time_left(&base, 30 * RATE, TOTAL, 130).remaining, 970);
  // The count falls back: another copy began; its first poll is its baseline.
  EXPECT_TRUE(follow_copy_time_left(&base, 5 * RATE, TOTAL, 200).calculating);
  EXPECT_EQ(follow_copy_time_left(&base, 15 * RATE, TOTAL, 210).remaining, 985);
  // A clock set back gives no rate rather than a negative one.
  EXPECT_TRUE(follow_copy_time_left(&base, 20 * RATE, TOTAL, 100).calculating);
}

// The caution before a copy: only a full copy of less than the whole drive
// asks, and a stored 0 reads as the whole drive.
TEST(PartialFullCopy, AsksOnlyForAFullCopyOfPartOfTheDrive) {
  struct Case {
    unsigned char type, stored_percent;
    int expected;
  } cases[] = {
      {0, 50, 50}, {0, 1, 1}, {0, 99, 99}, {0, 100, 0}, {0, 0, 0}, {1, 50, 0}, {1, 100, 0},
  };
  for (const Case &c : cases) {
    unsigned char config[DATA_SIZE] = {};
    config[cfg::COPY_TYPE] = c.type;
    config[cfg::COPY_PERCENT] = c.stored_percent;
    EXPECT_EQ(partial_full_copy_percent(config), c.expected)
        << "type " << int{c.type} << ", stored " << int{c.stored_percent};
  }
}

}  // namespace
}  // namespace kx7
