// The settings table: every setting's bytes, its round trip from value to
// bytes and back, and what a script may give as a value.
#include "unit/settings.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>

#include "link/kx7.h"
#include "link/field-map.h"

namespace kx7 {
namespace {

using config_block = std::array<unsigned char, DATA_SIZE>;

// The bytes a setting may touch: its field, and the byte after it for the
// 16-bit time off.
std::set<int> own_bytes(const setting &s) {
  if (s.coding == setting_coding::minutes_ms) return {s.field, s.field + 1};
  return {s.field};
}

// Every value of every setting is stored in its own bytes only and reads
// back as the value stored; nothing else in the buffer moves.
TEST(SettingsTable, EveryValueRoundTripsThroughItsOwnBytes) {
  for (const setting &s : settings_table()) {
    for (int value = s.low; value <= s.high; ++value) {
      SCOPED_TRACE(std::string(s.key) + "=" + std::to_string(value));
      config_block config;
      config.fill(0xA7);
      store_setting(s, config.data(), value);
      EXPECT_EQ(setting_value(s, config.data()), value);
      const std::set<int> own = own_bytes(s);
      for (int i = 0; i < DATA_SIZE; ++i) {
        if (!own.contains(i)) {
          ASSERT_EQ(config[i], 0xA7) << "byte " << i;
        }
      }
      EXPECT_EQ(parse_setting_value(s, setting_text(s, value)), value);
    }
  }
}

TEST(SettingsTable, FieldsKeysAndGroupsAreTheUnitsOwn) {
  const struct {
    const char *key;
    int field, low, high, group;
  } rows[] = {
      {"baud_rate", cfg::BAUD_RATE, 0, 2, DEFAULTS_STARTUP},
      {"image_copy_type", cfg::COPY_TYPE, 0, 1, DEFAULTS_STARTUP},
      {"lazy_drive_delay", cfg::LAZY_DELAY, 0, 10, DEFAULTS_STARTUP},
      {"hardware_logs", cfg::HW_LOGS, 0, 1, DEFAULTS_STARTUP},
      {"buzzer_mode", cfg::BUZZER_MODE, 0, 2, DEFAULTS_BUZZER},
      {"buzzer_off_at_start", cfg::BUZZER_OFF_TIME, 0, 6, DEFAULTS_BUZZER},
      {"beep_on_time", cfg::BEEP_ON_TIME, 0, 3, DEFAULTS_BUZZER},
      {"beep_off_time", cfg::BEEP_OFF_TIME, 0, 3, DEFAULTS_BUZZER},
      {"beep_if_drive_failed", cfg::BEEP_DRIVE_FAILED, 0, 1, DEFAULTS_BUZZER},
      {"beep_if_single_mode", cfg::BEEP_SINGLE_MODE, 0, 1, DEFAULTS_BUZZER},
      {"copy_percent", cfg::COPY_PERCENT, 1, 100, DEFAULTS_RAID_UNIT},
      {"reject_count", cfg::REJECT_COUNT, 1, 100, DEFAULTS_RAID_UNIT},
      {"rebuild_release_time", cfg::RBLD_RELEASE_TIME, 0, 255, DEFAULTS_RAID_UNIT},
  };
  ASSERT_EQ(settings_table().size(), std::size(rows));
  for (const auto &r : rows) {
    SCOPED_TRACE(r.key);
    const setting *s = find_setting(r.key);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->field, r.field);
    EXPECT_EQ(s->low, r.low);
    EXPECT_EQ(s->high, r.high);
    EXPECT_EQ(s->defaults_group, r.group);
    EXPECT_EQ(setting_at(r.field), s);
  }
  EXPECT_EQ(find_setting("Baud_Rate"), nullptr);
  EXPECT_EQ(setting_at(cfg::HOST_TYPE), nullptr);
}

// The time off is 16-bit milliseconds: 1 minute fits, 2 to 6 minutes keep
// their low 16 bits, and exactly those bytes read back as the minutes
// chosen. Other stored values read as whole minutes.
TEST(SettingsTable, TimeOffCodingReadsBackWhatWasWritten) {
  const struct {
    int minutes;
    unsigned char lo, hi;
  } written[] = {{0, 0x00, 0x00}, {1, 0x60, 0xEA}, {2, 0xC0, 0xD4}, {3, 0x20, 0xBF},
                 {4, 0x80, 0xA9}, {5, 0xE0, 0x93}, {6, 0x40, 0x7E}};
  for (const auto &w : written) {
    unsigned char field[3] = {0, 0, 0x5A};
    minutes_to_ms_field(field, w.minutes);
    EXPECT_EQ(field[0], w.lo) << w.minutes;
    EXPECT_EQ(field[1], w.hi) << w.minutes;
    EXPECT_EQ(field[2], 0x5A) << "the byte after the field is untouched";
    EXPECT_EQ(ms_field_to_minutes(field), w.minutes);
  }
  const struct {
    unsigned stored;
    int minutes;
  } others[] = {{59999, 0}, {65535, 1}, {54465, 0}, {1, 0}};
  for (const auto &o : others) {
    const unsigned char field[2] = {static_cast<unsigned char>(o.stored & 0xFF), static_cast<unsigned char>(o.stored >> 8)};
    EXPECT_EQ(ms_field_to_minutes(field), o.minutes) << o.stored;
  }
}

// The copy percentage is 1-100 and a stored 0 means the whole drive.
TEST(SettingsTable, CopyPercentReadsAStoredZeroAsAHundred) {
  const setting &s = *find_setting("copy_percent");
  config_block config{};
  EXPECT_EQ(setting_value(s, config.data()), 100);
  config[cfg::COPY_PERCENT] = 37;
  EXPECT_EQ(setting_value(s, config.data()), 37);
  EXPECT_FALSE(setting_in_range(s, 0));
  EXPECT_FALSE(setting_in_range(s, 101));
}

TEST(SettingsTable, ValuesFromScripts) {
  const struct {
    const char *key, *text;
    std::optional<int> value;
  } cases[] = {
      {"baud_rate", "38400", 2},       {"baud_rate", "2", 2},          {"baud_rate", "3", std::nullopt},
      {"image_copy_type", "block", 1}, {"image_copy_type", "BLOCK", 1}, {"image_copy_type", "partial", std::nullopt},
      {"buzzer_off_at_start", "2 Minutes", 2},
      {"buzzer_mode", "beep on/off", 2},
      {"copy_percent", "100", 100},    {"copy_percent", "0", std::nullopt}, {"copy_percent", "50%", std::nullopt},
      {"rebuild_release_time", "255", 255}, {"rebuild_release_time", "256", std::nullopt},
      {"reject_count", "", std::nullopt},  {"reject_count", " 5", std::nullopt}, {"reject_count", "-1", std::nullopt},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + c.text);
    EXPECT_EQ(parse_setting_value(*find_setting(c.key), c.text), c.value);
  }
}

}  // namespace
}  // namespace kx7
