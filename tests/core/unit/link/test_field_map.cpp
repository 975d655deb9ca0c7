/*
 * Channel numbers 1 and 2 map to fixed offsets, and every other channel number gives -1.
 */
#include "link/field-map.h"

#include <gtest/gtest.h>

namespace kx7 {
namespace {

TEST(ChannelOffset, OnlyChannelsOneAndTwo) {
  EXPECT_EQ(get_ch_offset_from_channel_num(1), 64);
  EXPECT_EQ(get_ch_offset_from_channel_num(2), 176);
  for (int channel : {0, 3, -1}) EXPECT_EQ(get_ch_offset_from_channel_num(channel), -1) << channel;
}

}  // namespace
}  // namespace kx7
