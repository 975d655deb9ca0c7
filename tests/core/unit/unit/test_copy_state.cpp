// The time left of a copy that a screen follows from some poll on.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>

#include "unit/copy-state.h"
#include "link/bytes.h"
#include "link/field-map.h"
#include "record.h"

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

TEST(CopyProgress, SectorCountsFromReplyHeader) {
  auto info = test::blank_record();
  put_le64(info->reply_header + reply::SECTORS_DONE, 123456789012ull);
  put_le64(info->reply_header + reply::SECTORS_TOTAL, 0x8000000000000001ull);
  EXPECT_EQ(get_sectors_done(info.get()), 123456789012ull);
  EXPECT_EQ(get_sectors_total(info.get()), 0x8000000000000001ull);
}

TEST(CopyProgress, PercentTruncatedAndClamped) {
  const uint64_t max = std::numeric_limits<uint64_t>::max();
  const struct {
    uint64_t done, total;
    int expected;
  } cases[] = {{0, 0, 0},     {50, 0, 0},         {0, 100, 0},          {1, 3, 33},
               {2, 3, 66},    {199, 200, 99},     {100, 100, 100},      {150, 100, 100},
               {max, 1, 100}, {max, max, 100},    {488386584, 976773168, 50}};
  for (const auto &c : cases)
    EXPECT_EQ(get_copy_percent_done(c.done, c.total), c.expected) << c.done << "/" << c.total;
}

// Present: block byte 0 set and byte 1 not the failed code; a channel other
// than 1 or 2 never is, whatever the buffer holds.
TEST(ChannelPresent, DriveMarkedAndNotFailed) {
  const struct {
    unsigned char present, failed;
    bool expected;
  } cases[] = {{0, 0, false}, {1, 0, true}, {0x80, 8, true}, {1, chb::FAILED_CODE, false}, {0, chb::FAILED_CODE, false}};
  for (int channel : {1, 2}) {
    for (const auto &c : cases) {
      auto info = test::blank_record();
      unsigned char *block = info->array_buff + get_ch_offset_from_channel_num(channel);
      block[chb::PRESENT] = c.present;
      block[chb::FAILED] = c.failed;
      EXPECT_EQ(channel_present(info.get(), channel), c.expected)
          << "channel " << channel << ": " << int(c.present) << "/" << int(c.failed);
      EXPECT_FALSE(channel_present(info.get(), 3 - channel));
    }
  }
  auto info = test::blank_record();
  std::memset(info->array_buff, 0x41, sizeof info->array_buff);
  for (int other : {0, 3, -1, 1000}) EXPECT_FALSE(channel_present(info.get(), other)) << other;
}

}  // namespace
}  // namespace kx7
