// The decoded unit state against buffers built from the field map.
#include "unit/unit-state.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "link/bytes.h"
#include "record.h"
#include "link/field-map.h"

namespace kx7 {
namespace {

// A record whose buffers show a healthy mirror of two drives, copying from
// channel 1; each case changes what it is about.
class UnitState : public ::testing::Test {
 protected:
  void SetUp() override {
    rec = test::blank_record();
    put_drive(1, "HDX-500A SATA 7200", "SN-ONE", 976773168);
    put_drive(2, "Zentra ZS500", "SN2", 1953525168);
    a()[arr::ARRAY_TYPE] = 10;
    a()[arr::MIRROR_MODE] = 1;
    a()[arr::DATA_IDENTICAL] = 1;
  }
  unsigned char *a() { return rec->array_buff; }
  unsigned char *c() { return rec->config_buff; }
  unsigned char *block(int channel) { return a() + get_ch_offset_from_channel_num(channel); }
  // Drive text is stored blank-padded with the characters of each pair swapped.
  void put_swapped(unsigned char *at, int len, const std::string &text) {
    std::memset(at, ' ', static_cast<size_t>(len));
    std::memcpy(at, text.data(), text.size());
    for (int i = 0; i + 1 < len; i += 2) std::swap(at[i], at[i + 1]);
  }
  void put_drive(int channel, const std::string &model, const std::string &serial, uint64_t sectors) {
    unsigned char *b = block(channel);
    b[chb::PRESENT] = 1;
    put_swapped(b + chb::MODEL, chb::MODEL_LEN, model);
    put_swapped(b + chb::SERIAL, chb::SERIAL_LEN, serial);
    put_le64(b + chb::SECTORS, sectors);
  }
  unit_state decoded() const { return decode_unit_state(rec.get()); }
  std::unique_ptr<_kx7info> rec;
};

TEST_F(UnitState, HealthyMirror) {
  const unit_state s = decoded();
  EXPECT_TRUE(s.intact());
  EXPECT_EQ(s.array_type, "RAID-1");
  EXPECT_EQ(s.mirror_status, "DATA IS IDENTICAL");
  EXPECT_FALSE(s.copy_running);
  EXPECT_EQ(s.copy_percent, 0);
  const channel_view &ch1 = s.channel(1);
  EXPECT_EQ(ch1.state, channel_state::ok);
  EXPECT_EQ(ch1.model, "HDX-500A SATA 7200") << "trailing blanks dropped";
  EXPECT_EQ(ch1.serial, "SN-ONE");
  EXPECT_EQ(ch1.capacity_text, "500.1");
  EXPECT_EQ(s.channel(2).capacity_text, "1000.2");
}

// The mirror bytes and the channel blocks together decide "intact": a
// failed or missing drive is never intact whatever the mirror bytes say.
TEST_F(UnitState, MirrorAndChannelStates) {
  const struct {
    const char *name;
    unsigned char mode, identical, ch2_present, ch2_failed;
    int mirror_index;
    channel_state ch2;
    bool intact;
  } cases[] = {
      {"identical", 1, 1, 1, 0, 2, channel_state::ok, true},
      {"not identical", 1, 0, 1, 0, 1, channel_state::ok, false},
      {"not in mirror mode", 0, 1, 1, 0, 0, channel_state::ok, false},
      {"drive failed", 1, 1, 1, chb::FAILED_CODE, 2, channel_state::failed, false},
      {"failed, block byte 0 cleared too", 1, 1, 0, chb::FAILED_CODE, 2, channel_state::failed, false},
      {"no drive", 1, 1, 0, 0, 2, channel_state::absent, false},
      {"other byte 1 values are no failure", 1, 1, 1, 8, 2, channel_state::ok, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    a()[arr::MIRROR_MODE] = c.mode;
    a()[arr::DATA_IDENTICAL] = c.identical;
    block(2)[chb::PRESENT] = c.ch2_present;
    block(2)[chb::FAILED] = c.ch2_failed;
    const unit_state s = decoded();
    EXPECT_EQ(s.mirror_index, c.mirror_index);
    EXPECT_EQ(s.channel(2).state, c.ch2);
    EXPECT_EQ(s.channel(2).present(), c.ch2 == channel_state::ok);
    EXPECT_EQ(s.intact(), c.intact);
    EXPECT_EQ(s.channel(1).state, channel_state::ok);
  }
}

// Status 1 is a running copy with its share from the reply header; 7 is
// pending; 9 and 10 paused, holding their share; the faults and the codes
// without a word are told apart from the mirror's normal life.
TEST_F(UnitState, CopyStates) {
  put_le64(rec->reply_header + reply::SECTORS_DONE, 250);
  put_le64(rec->reply_header + reply::SECTORS_TOTAL, 1000);
  constexpr auto normal = array_status_kind::normal;
  constexpr auto fault = array_status_kind::fault;
  constexpr auto unknown = array_status_kind::unknown;
  const struct {
    unsigned char status;
    bool running, pending, paused;
    int percent, paused_percent;
    array_status_kind kind;
    const char *text;
  } cases[] = {
      {0, false, false, false, 0, 0, normal, "IDLE"},
      {1, true, false, false, 25, 0, normal, "REBUILD IN PROGRESS"},
      {2, false, false, false, 0, 0, normal, "REBUILD SUCCESSFULLY COMPLETED"},
      {3, false, false, false, 0, 0, fault, "REBUILD COMPLETED WITH ERROR"},
      {4, false, false, false, 0, 0, normal, "REBUILD TERMINATED BY USER"},
      {5, false, false, false, 0, 0, fault, "SOURCE DRlVE FAILED DURING REBUILD"},
      {6, false, false, false, 0, 0, fault, "TARGET DRlVE FAILED DURING REBUILD"},
      {7, false, true, false, 0, 0, normal, "REBUILD IS PENDING"},
      {8, false, false, false, 0, 0, fault, "DRIVE FAILED DURING REBUILD"},
      {9, false, false, true, 0, 25, normal, "REBUILD PAUSED BY USER"},
      {10, false, false, true, 0, 25, normal, "REBUILD PAUSED BY USER"},
      {11, false, false, false, 0, 0, fault, "TARGET DRIVE IS SMALLER THAN SOURCE DRIVE"},
      {12, false, false, false, 0, 0, unknown, ""},
      {255, false, false, false, 0, 0, unknown, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(int(c.status));
    a()[arr::ARRAY_STATUS] = c.status;
    const unit_state s = decoded();
    EXPECT_EQ(s.copy_running, c.running);
    EXPECT_EQ(s.copy_pending, c.pending);
    EXPECT_EQ(s.copy_paused, c.paused);
    EXPECT_EQ(s.copy_percent, c.percent);
    EXPECT_EQ(s.paused_percent, c.paused_percent);
    EXPECT_EQ(s.status_kind, c.kind);
    EXPECT_EQ(s.array_status, c.text);
    EXPECT_EQ(s.sectors_done, 250u);
    EXPECT_EQ(s.sectors_total, 1000u);
  }
}

// How the last copy ended, as the unit marks it: byte 10 at 0xAA for a
// drive that failed, byte 12 exactly 1 for a copy that completed (other
// non-zero values still count as identical data).
TEST_F(UnitState, CopyEndMarks) {
  const struct {
    unsigned char failure_mark, identical;
    bool drive_failed, completed, data_identical;
  } cases[] = {
      {0, 0, false, false, false}, {arr::DRIVE_FAILED_MARK, 0, true, false, false},
      {0xAB, 1, false, true, true}, {0, 2, false, false, true}, {0, 255, false, false, true},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(int(k.failure_mark) * 1000 + k.identical);
    a()[arr::FAILURE_MARK] = k.failure_mark;
    a()[arr::DATA_IDENTICAL] = k.identical;
    const unit_state s = decoded();
    EXPECT_EQ(s.copy_drive_failed, k.drive_failed);
    EXPECT_EQ(s.copy_completed, k.completed);
    EXPECT_EQ(s.data_identical, k.data_identical);
  }
}

// Byte 5 names the copy source: 1 is channel 2, every other value channel
// 1, and the channels' modes agree with the direction.
TEST_F(UnitState, CopyDirectionForEveryActiveChannelValue) {
  for (const unsigned char value : {0, 1, 2, 5, 255}) {
    SCOPED_TRACE(int(value));
    a()[arr::ACTIVE_CHANNEL] = value;
    const unit_state s = decoded();
    const int source = value == 1 ? 2 : 1;
    EXPECT_EQ(s.source_channel, source);
    EXPECT_EQ(s.target_channel, 3 - source);
    EXPECT_EQ(s.channel(source).mode, "R/W");
    EXPECT_EQ(s.channel(3 - source).mode, "W/O");
  }
}

TEST_F(UnitState, DriveTextIsCutAtAZeroByteAndTrimmed) {
  unsigned char *model = block(1) + chb::MODEL;
  put_swapped(model, chb::MODEL_LEN, "ABCD  EF");
  EXPECT_EQ(decoded().channel(1).model, "ABCD  EF") << "inner blanks stay";
  model[4] = 0;  // after unswapping, character 5 is a zero byte
  EXPECT_EQ(decoded().channel(1).model, "ABCD") << "a zero byte ends the text";
  put_swapped(model, chb::MODEL_LEN, "");
  EXPECT_EQ(decoded().channel(1).model, "");
}

TEST_F(UnitState, CapacitiesAndErrorCounts) {
  const struct {
    uint64_t sectors;
    const char *text;
  } sizes[] = // single precision, as every screen computes it
      {{0, "0.0"}, {976773168, "500.1"}, {1953525168, "1000.2"}, {UINT64_MAX, "9444732698624.0"}};
  for (const auto &z : sizes) {
    put_le64(block(1) + chb::SECTORS, z.sectors);
    EXPECT_EQ(decoded().channel(1).capacity_text, z.text) << z.sectors;
  }
  block(2)[chb::ERR_COUNT1] = 200;
  block(2)[chb::ERR_COUNT2] = 100;
  c()[arr::CH2_BLOCK + cfg::ERR_COUNT_EXTRA] = 255;
  EXPECT_EQ(decoded().channel(2).error_count, 555);
  EXPECT_EQ(decoded().channel(1).error_count, 0);
}

TEST_F(UnitState, LedCodesAsTheUnitShowsThem) {
  a()[arr::STATUS_LED] = 0x33;
  block(1)[chb::LED] = 0x20;
  block(2)[chb::LED] = 0x11;
  const unit_state s = decoded();
  EXPECT_EQ(s.status_led, 0x33);
  EXPECT_EQ(s.channel(1).led, 0x20);
  EXPECT_EQ(s.channel(2).led, 0x11);
}

TEST_F(UnitState, IdentityAndLevels) {
  std::memcpy(c() + cfg::PRODUCT_TYPE, "KX7-R1 SATA   ", cfg::PRODUCT_TYPE_LEN);
  std::memcpy(c() + cfg::UNIT_SERIAL, "00A7C31E5B90D2F4", cfg::UNIT_SERIAL_LEN);
  c()[cfg::FW_BASE] = 0x05;
  c()[cfg::FW_BASE + 1] = 0x01;
  c()[cfg::FPGA_UPGRADE] = 0x34;
  c()[cfg::FPGA_UPGRADE + 1] = 0x12;
  c()[cfg::HOST_TYPE] = 1;
  const unit_state s = decoded();
  EXPECT_EQ(s.product, "KX7-R1 SATA");
  EXPECT_EQ(s.serial, "00A7C31E5B90D2F4");
  EXPECT_EQ(s.firmware.base, "0.10.5");
  EXPECT_EQ(s.firmware.upgrade, "None");
  EXPECT_EQ(s.firmware.current(), "0.10.5") << "no upgrade level: the base runs";
  EXPECT_EQ(s.fpga.current(), "1.23.4");
  EXPECT_EQ(s.host_type, "SATA");
  EXPECT_EQ(s.connection, "Normal");
}

// Each code through its table; a code at or past the table's end shows the
// empty last entry.
TEST_F(UnitState, CodesThroughTheTextTables) {
  enum field { type, status, host };
  const struct {
    field which;
    unsigned char code;
    const char *expected;
  } cases[] = {
      {type, 0, "Not Installed"},
      {type, 2, "RAID-1  + Backup"},
      {type, 10, "RAID-1"},
      {type, 11, "Kopvane"},
      {type, 12, ""},
      {type, 14, ""},
      {type, 255, ""},
      {status, 0, "IDLE"},
      {status, 5, "SOURCE DRlVE FAILED DURING REBUILD"},
      {status, 6, "TARGET DRlVE FAILED DURING REBUILD"},
      {status, 7, "REBUILD IS PENDING"},
      {status, 9, "REBUILD PAUSED BY USER"},
      {status, 10, "REBUILD PAUSED BY USER"},
      {status, 11, "TARGET DRIVE IS SMALLER THAN SOURCE DRIVE"},
      {status, 12, ""},
      {status, 200, ""},
      {host, 0, "Parallel"},
      {host, 4, "TCP/IP"},
      {host, 5, "NAS"},
      {host, 6, ""},
      {host, 255, ""},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(int(k.code));
    unsigned char *at = k.which == type     ? a() + arr::ARRAY_TYPE
                        : k.which == status ? a() + arr::ARRAY_STATUS
                                            : c() + cfg::HOST_TYPE;
    *at = k.code;
    const unit_state s = decoded();
    const std::string &text = k.which == type ? s.array_type : k.which == status ? s.array_status : s.host_type;
    EXPECT_EQ(text, k.expected);
  }
}

// The unit's words for the mirror bytes: byte 13 zero is no mirror whatever
// byte 12 holds; any non-zero value counts.
TEST_F(UnitState, MirrorStatusText) {
  const struct {
    unsigned char mode, identical;
    const char *expected;
  } cases[] = {{0, 0, "NOT IN MIRROR MODE"}, {0, 1, "NOT IN MIRROR MODE"}, {0, 255, "NOT IN MIRROR MODE"},
               {1, 0, "DATA NOT IDENTICAL"}, {7, 0, "DATA NOT IDENTICAL"}, {1, 1, "DATA IS IDENTICAL"},
               {255, 2, "DATA IS IDENTICAL"}};
  for (const auto &c : cases) {
    a()[arr::MIRROR_MODE] = c.mode;
    a()[arr::DATA_IDENTICAL] = c.identical;
    EXPECT_EQ(decoded().mirror_status, c.expected) << int(c.mode) << "/" << int(c.identical);
  }
}

// Each channel's own block, with each pair of characters swapped back:
// stored as a, H, d, r the model reads Hard. A field that fills its width
// has no terminator; leading blanks are the drive's own.
TEST_F(UnitState, DriveTextFromEachChannelsBlock) {
  unsigned char *model = block(1) + chb::MODEL;
  put_swapped(model, chb::MODEL_LEN, "Hard");
  ASSERT_EQ(model[0], 'a');
  put_swapped(block(2) + chb::MODEL, chb::MODEL_LEN, "Disk Model 500 GB 7200 rpm");
  put_swapped(block(1) + chb::SERIAL, chb::SERIAL_LEN, "     SN-DISK01234567");
  put_swapped(block(2) + chb::SERIAL, chb::SERIAL_LEN, "SER0002ABC1234");
  block(1)[chb::SERIAL + chb::SERIAL_LEN] = 'Z';  // the byte after the field
  const unit_state s = decoded();
  EXPECT_EQ(s.channel(1).model, "Hard");
  EXPECT_EQ(s.channel(2).model, "Disk Model 500 GB 7200 rpm");
  EXPECT_EQ(s.channel(1).serial, "     SN-DISK01234567");
  EXPECT_EQ(s.channel(2).serial, "SER0002ABC1234");
}

// Product type and serial number fill their fields without a terminator;
// the product as stored keeps its blanks for the window's captions.
TEST_F(UnitState, IdentityFieldsWithoutTerminator) {
  std::memcpy(c() + cfg::PRODUCT_TYPE, "KX7 RAID-1 Pro", cfg::PRODUCT_TYPE_LEN);
  std::memcpy(c() + cfg::UNIT_SERIAL, "0123456789ABCDEF", cfg::UNIT_SERIAL_LEN);
  c()[cfg::UNIT_SERIAL + cfg::UNIT_SERIAL_LEN] = '!';  // the field after it
  unit_state s = decoded();
  EXPECT_EQ(s.product, "KX7 RAID-1 Pro");
  EXPECT_EQ(s.product_field, "KX7 RAID-1 Pro");
  EXPECT_EQ(s.serial, "0123456789ABCDEF");

  std::memcpy(c() + cfg::PRODUCT_TYPE, "KX7-R1 SATA   ", cfg::PRODUCT_TYPE_LEN);
  s = decoded();
  EXPECT_EQ(s.product, "KX7-R1 SATA");
  EXPECT_EQ(s.product_field, "KX7-R1 SATA   ");
  c()[cfg::PRODUCT_TYPE + 3] = 0;
  EXPECT_EQ(decoded().product_field, "KX7") << "a zero byte ends the text";
}

// Over the serial port the device's base name, at most nine characters of
// it, wherever its directory is; over the command file "Normal".
TEST_F(UnitState, ConnectionFromTheRecordsTransport) {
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
    test::init_record(*rec, c.transport, c.path);
    EXPECT_EQ(decoded().connection, c.expected) << c.path;
  }
  // A path that fills its buffer without a terminator stays in bounds.
  rec->transport = TRANSPORT_SERIAL;
  std::memset(rec->path, 'p', sizeof rec->path);
  rec->path[sizeof rec->path - 4] = '/';
  EXPECT_EQ(decoded().connection, "Serial (ppp)");
}

}  // namespace
}  // namespace kx7
