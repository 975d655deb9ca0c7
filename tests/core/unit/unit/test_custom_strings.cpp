/*
 * Checks the getters that turn a record's array and config buffers into text and numbers: code
 * tables, mirror status, channel mode, per-channel model, serial, capacity and error counts,
 * config text fields and the connection label. Each case starts from blank_record, writes only the
 * bytes under test at their field-map offsets, and compares the getter's result. block() finds a
 * channel's block inside array_buff, and store_swapped writes text in the unit's pair-swapped byte
 * order so the unswapping getters can be checked against the plain text.
 */
#include "unit/custom-strings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "link/bytes.h"
#include "unit/copy-state.h"
#include "link/field-map.h"
#include "record.h"

namespace kx7 {
namespace {

using test::blank_record;

unsigned char *block(_kx7info &info, int channel) {
  // Any channel other than 1 gives the channel 2 block, so callers pass only 1 or 2.
  return info.array_buff + (channel == 1 ? arr::CH1_BLOCK : arr::CH2_BLOCK);
}

// Stores text as the unit does: two-character words with the pair swapped.
void store_swapped(unsigned char *field, const std::string &text) {
  // The loop stops before a lone last character, so an odd-length text leaves its final byte
  // unwritten.
  for (size_t i = 0; i + 1 < text.size(); i += 2) {
    field[i] = static_cast<unsigned char>(text[i + 1]);
    field[i + 1] = static_cast<unsigned char>(text[i]);
  }
}

// Codes past the end of each table clamp to the empty entry: array type 12, 14 and 255, array
// status 12 and 200, host type 6 and 255; status codes 9 and 10 share one text.
TEST(TextTables, CodesWithClampingToEmptyEntry) {
  const struct {
    const char *(*getter)(const _kx7info *);
    unsigned char *(*field)(_kx7info &);
    unsigned char code;
    const char *expected;
  } cases[] = {
      {get_array_type, [](_kx7info &i) { return i.array_buff + arr::ARRAY_TYPE; }, 0, "Not Installed"},
      {get_array_type, [](_kx7info &i) { return i.array_buff + arr::ARRAY_TYPE; }, 2, "RAID-1  + Backup"},
      {get_array_type, [](_kx7info &i) { return i.array_buff + arr::ARRAY_TYPE; }, 10, "RAID-1"},
      {get_array_type, [](_kx7info &i) { return i.array_buff + arr::ARRAY_TYPE; }, 11, "Kopvane"},
      {get_array_type, [](_kx7info &i) { return i.array_buff + arr::ARRAY_TYPE; }, 12, ""},
      {get_array_type, [](_kx7info &i) { return i.array_buff + arr::ARRAY_TYPE; }, 14, ""},
      {get_array_type, [](_kx7info &i) { return i.array_buff + arr::ARRAY_TYPE; }, 255, ""},
      {get_array_status, [](_kx7info &i) { return i.array_buff + arr::ARRAY_STATUS; }, 0, "IDLE"},
      {get_array_status, [](_kx7info &i) { return i.array_buff + arr::ARRAY_STATUS; }, 5,
       "SOURCE DRlVE FAILED DURING REBUILD"},
      {get_array_status, [](_kx7info &i) { return i.array_buff + arr::ARRAY_STATUS; }, 6,
       "TARGET DRlVE FAILED DURING REBUILD"},
      {get_array_status, [](_kx7info &i) { return i.array_buff + arr::ARRAY_STATUS; }, 7, "REBUILD IS PENDING"},
      {get_array_status, [](_kx7info &i) { return i.array_buff + arr::ARRAY_STATUS; }, 9, "REBUILD PAUSED BY USER"},
      {get_array_status, [](_kx7info &i) { return i.array_buff + arr::ARRAY_STATUS; }, 10, "REBUILD PAUSED BY USER"},
      {get_array_status, [](_kx7info &i) { return i.array_buff + arr::ARRAY_STATUS; }, 11,
       "TARGET DRIVE IS SMALLER THAN SOURCE DRIVE"},
      {get_array_status, [](_kx7info &i) { return i.array_buff + arr::ARRAY_STATUS; }, 12, ""},
      {get_array_status, [](_kx7info &i) { return i.array_buff + arr::ARRAY_STATUS; }, 200, ""},
      {get_host_type, [](_kx7info &i) { return i.config_buff + cfg::HOST_TYPE; }, 0, "Parallel"},
      {get_host_type, [](_kx7info &i) { return i.config_buff + cfg::HOST_TYPE; }, 4, "TCP/IP"},
      {get_host_type, [](_kx7info &i) { return i.config_buff + cfg::HOST_TYPE; }, 5, "NAS"},
      {get_host_type, [](_kx7info &i) { return i.config_buff + cfg::HOST_TYPE; }, 6, ""},
      {get_host_type, [](_kx7info &i) { return i.config_buff + cfg::HOST_TYPE; }, 255, ""},
  };
  for (const auto &c : cases) {
    auto info = blank_record();
    *c.field(*info) = c.code;
    EXPECT_STREQ(c.getter(info.get()), c.expected) << "code " << int(c.code);
  }
}

// A zero mode byte wins whatever the identical byte holds; with any nonzero mode, any nonzero
// identical byte (255/2 too) reads as identical.
TEST(MirrorStatus, FromModeAndIdenticalBytes) {
  const struct {
    unsigned char mode, identical;
    const char *expected;
  } cases[] = {{0, 0, "NOT IN MIRROR MODE"}, {0, 1, "NOT IN MIRROR MODE"}, {0, 255, "NOT IN MIRROR MODE"},
               {1, 0, "DATA NOT IDENTICAL"}, {7, 0, "DATA NOT IDENTICAL"}, {1, 1, "DATA IS IDENTICAL"},
               {255, 2, "DATA IS IDENTICAL"}};
  for (const auto &c : cases) {
    auto info = blank_record();
    info->array_buff[arr::MIRROR_MODE] = c.mode;
    info->array_buff[arr::DATA_IDENTICAL] = c.identical;
    EXPECT_STREQ(get_mirror_stat(info.get()), c.expected) << int(c.mode) << "/" << int(c.identical);
  }
}

TEST(ChannelMode, ActiveChannelIsReadWrite) {
  auto info = blank_record();
  // An active-channel byte of 0 makes channel 1 read/write and channel 2 write-only; 1 swaps them.
  info->array_buff[arr::ACTIVE_CHANNEL] = 0;
  EXPECT_STREQ(get_ch_mode(info.get(), 1), "R/W");
  EXPECT_STREQ(get_ch_mode(info.get(), 2), "W/O");
  info->array_buff[arr::ACTIVE_CHANNEL] = 1;
  EXPECT_STREQ(get_ch_mode(info.get(), 1), "W/O");
  EXPECT_STREQ(get_ch_mode(info.get(), 2), "R/W");
}

TEST(ChannelText, ModelAndSerialUnswappedPerChannel) {
  auto info = blank_record();
  // Trailing spaces are kept: the getter returns the full field without trimming.
  const std::string model1 = "Hard" + std::string(36, ' ');
  const std::string model2 = "Disk Model 500 GB 7200 rpm              ";
  store_swapped(block(*info, 1) + chb::MODEL, model1);
  store_swapped(block(*info, 2) + chb::MODEL, model2);
  store_swapped(block(*info, 1) + chb::SERIAL, "     SN-DISK01234567");
  store_swapped(block(*info, 2) + chb::SERIAL, "SER0002ABC1234      ");
  // The serial field is followed directly by other data: no terminator.
  block(*info, 1)[chb::SERIAL + chb::SERIAL_LEN] = 'Z';
  // Confirms the swapped storage: "Ha" is stored as 'a', 'H'.
  ASSERT_EQ(block(*info, 1)[chb::MODEL], 'a');  // stored as a, H, d, r

  EXPECT_EQ(std::string(get_ch_model(info.get(), 1)), model1);
  EXPECT_EQ(std::string(get_ch_model(info.get(), 2)), model2);
  // Leading spaces stay as well.
  EXPECT_EQ(std::string(get_ch_ser_num(info.get(), 1)), "     SN-DISK01234567");
  EXPECT_EQ(std::string(get_ch_ser_num(info.get(), 2)), "SER0002ABC1234      ");
}

TEST(UnswapString, PairsSwappedOddTailKept) {
  const unsigned char stored[] = {'a', 'H', 'd', 'r', 'X'};
  char out[6];
  // The '#' fill shows where the terminator is written.
  memset(out, '#', sizeof out);
  unswap_string(stored, 4, out);
  EXPECT_STREQ(out, "Hard");
  // With odd length 5 the last byte has no partner and is copied as it is.
  unswap_string(stored, 5, out);
  EXPECT_STREQ(out, "HardX");
}

TEST(ChannelNumbers, CapacityErrorCountAndPresence) {
  auto info = blank_record();
  // Sector counts are little-endian 64-bit: 976773168 gives 500.1 and 1953525168 gives 1000.2
  // decimal gigabytes.
  put_le64(block(*info, 1) + chb::SECTORS, 976773168);
  put_le64(block(*info, 2) + chb::SECTORS, 1953525168);
  block(*info, 1)[chb::ERR_COUNT1] = 3;
  block(*info, 1)[chb::ERR_COUNT2] = 4;
  // The third counter lives in config_buff, at the channel's block offset plus ERR_COUNT_EXTRA.
  info->config_buff[arr::CH1_BLOCK + cfg::ERR_COUNT_EXTRA] = 5;
  block(*info, 2)[chb::ERR_COUNT1] = 255;
  block(*info, 2)[chb::ERR_COUNT2] = 255;
  info->config_buff[arr::CH2_BLOCK + cfg::ERR_COUNT_EXTRA] = 255;

  EXPECT_NEAR(get_ch_capacity(info.get(), 1), 500.1f, 0.01f);
  EXPECT_NEAR(get_ch_capacity(info.get(), 2), 1000.2f, 0.01f);
  // 3 + 4 + 5 = 12 for channel 1.
  EXPECT_EQ(get_ch_err_count(info.get(), 1), 12);
  // 255 × 3 = 765: the three bytes are summed without wrapping at a byte.
  EXPECT_EQ(get_ch_err_count(info.get(), 2), 765);
}

TEST(ChannelNumbers, OtherChannelsGiveEmptyAndZero) {
  auto info = blank_record();
  // Both buffers filled with 0x41, so a getter that read anything for a channel other than 1 or 2
  // would give non-empty text or a nonzero number.
  memset(info->array_buff, 0x41, sizeof info->array_buff);
  memset(info->config_buff, 0x41, sizeof info->config_buff);
  for (int channel : {0, 3, -1, 1000}) {
    EXPECT_STREQ(get_ch_model(info.get(), channel), "") << channel;
    EXPECT_STREQ(get_ch_ser_num(info.get(), channel), "") << channel;
    EXPECT_STREQ(get_ch_mode(info.get(), channel), "") << channel;
    EXPECT_EQ(get_ch_capacity(info.get(), channel), 0.0f) << channel;
    EXPECT_EQ(get_ch_err_count(info.get(), channel), 0) << channel;
    EXPECT_FALSE(channel_present(info.get(), channel)) << channel;
  }
}

TEST(ChannelPresent, DriveMarkedAndNotFailed) {
  const struct {
    unsigned char present, failed;
    bool expected;
  } cases[] = {{0, 0, false}, {1, 0, true}, {0x80, 8, true}, {1, chb::FAILED_CODE, false}, {0, chb::FAILED_CODE, false}};
  for (int channel : {1, 2}) {
    for (const auto &c : cases) {
      auto info = blank_record();
      block(*info, channel)[chb::PRESENT] = c.present;
      block(*info, channel)[chb::FAILED] = c.failed;
      EXPECT_EQ(channel_present(info.get(), channel), c.expected)
          << "channel " << channel << ": " << int(c.present) << "/" << int(c.failed);
      // The other channel's block stays blank, so it never reads as present.
      EXPECT_FALSE(channel_present(info.get(), 3 - channel));
    }
  }
}

TEST(ConfigText, FixedWidthFieldsWithoutTerminator) {
  auto info = blank_record();
  memcpy(info->config_buff + cfg::PRODUCT_TYPE, "KX7 RAID-1 Pro", cfg::PRODUCT_TYPE_LEN);
  memcpy(info->config_buff + cfg::UNIT_SERIAL, "0123456789ABCDEF", cfg::UNIT_SERIAL_LEN);
  // The '!' after the serial would show up if the getter read past the field's width.
  info->config_buff[cfg::UNIT_SERIAL + cfg::UNIT_SERIAL_LEN] = '!';  // the field after it
  EXPECT_STREQ(get_product_type(info.get()), "KX7 RAID-1 Pro");
  // Both fields come back as terminated strings cut at their fixed width.
  EXPECT_STREQ(get_adapter_ser_num(info.get()), "0123456789ABCDEF");
}

TEST(ConnectionType, SerialDeviceBaseNameOrNormal) {
  const struct {
    int transport;
    const char *path, *expected;
  } cases[] = {
      {TRANSPORT_SERIAL, "/dev/ttyS1", "Serial (ttyS1)"},
      {TRANSPORT_SERIAL, "/tmp/x/serial/ttyS0", "Serial (ttyS0)"},
      {TRANSPORT_SERIAL, "/tmp/a-very-long-device-name", "Serial (a-very-lo)"},
      {TRANSPORT_SERIAL, "ttyS0", "Serial (ttyS0)"},
      {TRANSPORT_FILE, "/media/disk", "Normal"},
  };
  for (const auto &c : cases) {
    auto info = blank_record();
    test::init_record(*info, c.transport, c.path);
    EXPECT_STREQ(get_connection_type(info.get()), c.expected) << c.path;
  }
}

TEST(ConnectionType, UnterminatedPathStaysInBounds) {
  auto info = blank_record();
  info->transport = TRANSPORT_SERIAL;
  // The path array has no terminator anywhere.
  memset(info->path, 'p', sizeof info->path);
  info->path[sizeof info->path - 4] = '/';
  // The last slash sits four bytes from the end, leaving three 'p' characters before the array
  // ends; the label must stop there rather than read on.
  EXPECT_STREQ(get_connection_type(info.get()), "Serial (ppp)");
}

}  // namespace
}  // namespace kx7
