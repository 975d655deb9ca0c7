// The settings table: every setting's bytes, its round trip from value to
// bytes and back, and the words people read and scripts give.
#include "unit/settings.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <set>
#include <string>

#include "link/kx7.h"
#include "link/field-map.h"
#include "unit/setting-words.h"
#include "unit/settings-write.h"

namespace kx7 {
namespace {

using config_block = std::array<unsigned char, DATA_SIZE>;

// The bytes a setting may touch: its field, and the byte after it for the
// 16-bit time off.
std::set<int> own_bytes(const setting &s) {
  if (s.coding == setting_coding::ms16) return {s.field, s.field + 1};
  return {s.field};
}

// The values the menus and tabs offer for a setting.
std::vector<int> offered(const setting &s) {
  std::vector<int> out;
  for (const setting_choice &c : s.choices) out.push_back(c.code);
  if (s.choices.empty())
    for (int v = s.low; v <= s.high; ++v) out.push_back(v);
  return out;
}

// Every value of every setting is stored in its own bytes only, reads back
// as the value stored, and its word reads back as the value.
TEST(SettingsTable, EveryValueRoundTripsThroughItsOwnBytesAndItsWord) {
  for (const setting &s : settings_table()) {
    for (const int value : offered(s)) {
      SCOPED_TRACE(std::string(s.key) + "=" + std::to_string(value));
      EXPECT_TRUE(setting_offers(s, value));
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
      EXPECT_EQ(parse_setting_word(s, setting_word(s, value)), value);
      EXPECT_EQ(parse_setting_word(s, setting_text(s, value)), value);
    }
  }
}

TEST(SettingsTable, FieldsKeysAndGroupsAreTheUnitsOwn) {
  const struct {
    const char *key;
    int field;
    size_t choices;
    int low, high, group;
  } rows[] = {
      {"baud_rate", cfg::BAUD_RATE, 3, 0, 0, DEFAULTS_STARTUP},
      {"image_copy_type", cfg::COPY_TYPE, 2, 0, 0, DEFAULTS_STARTUP},
      {"lazy_drive_delay", cfg::LAZY_DELAY, 11, 0, 0, DEFAULTS_STARTUP},
      {"hardware_logs", cfg::HW_LOGS, 2, 0, 0, DEFAULTS_STARTUP},
      {"buzzer_mode", cfg::BUZZER_MODE, 3, 0, 0, DEFAULTS_BUZZER},
      {"buzzer_off_at_start", cfg::BUZZER_OFF_TIME, 7, 0, 0, DEFAULTS_BUZZER},
      {"beep_on_time", cfg::BEEP_ON_TIME, 4, 0, 0, DEFAULTS_BUZZER},
      {"beep_off_time", cfg::BEEP_OFF_TIME, 4, 0, 0, DEFAULTS_BUZZER},
      {"beep_if_drive_failed", cfg::BEEP_DRIVE_FAILED, 2, 0, 0, DEFAULTS_BUZZER},
      {"beep_if_single_mode", cfg::BEEP_SINGLE_MODE, 2, 0, 0, DEFAULTS_BUZZER},
      {"copy_percent", cfg::COPY_PERCENT, 0, 1, 100, DEFAULTS_RAID_UNIT},
      {"reject_count", cfg::REJECT_COUNT, 0, 1, 100, DEFAULTS_RAID_UNIT},
      {"rebuild_release_time", cfg::RBLD_RELEASE_TIME, 0, 0, 255, DEFAULTS_RAID_UNIT},
  };
  ASSERT_EQ(settings_table().size(), std::size(rows));
  for (const auto &r : rows) {
    SCOPED_TRACE(r.key);
    const setting *s = find_setting(r.key);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->field, r.field);
    EXPECT_EQ(s->choices.size(), r.choices);
    if (r.choices == 0) {
      EXPECT_EQ(s->low, r.low);
      EXPECT_EQ(s->high, r.high);
    }
    EXPECT_EQ(s->defaults_group, r.group);
    EXPECT_EQ(setting_at(r.field), s);
  }
  EXPECT_EQ(find_setting("Baud_Rate"), nullptr);
  EXPECT_EQ(find_setting("baud_rate=1", 9), find_setting("baud_rate"));
  EXPECT_EQ(setting_at(cfg::HOST_TYPE), nullptr);
}

// The time off is 16-bit milliseconds: 1 minute fits, 2 to 6 minutes keep
// their low 16 bits, and exactly those bytes read back as the minutes
// chosen; any other stored count is no choice, and the menus' numbering
// puts it at its whole minutes.
TEST(SettingsTable, TimeOffCodingKeepsTheLow16Bits) {
  const setting &s = setting_of(setting_id::buzzer_off_at_start);
  const struct {
    int minutes;
    unsigned char lo, hi;
  } written[] = {{0, 0x00, 0x00}, {1, 0x60, 0xEA}, {2, 0xC0, 0xD4}, {3, 0x20, 0xBF},
                 {4, 0x80, 0xA9}, {5, 0xE0, 0x93}, {6, 0x40, 0x7E}};
  for (const auto &w : written) {
    SCOPED_TRACE(w.minutes);
    config_block config{};
    config[s.field + 2] = 0x5A;
    store_setting(s, config.data(), s.choices[static_cast<size_t>(w.minutes)].code);
    EXPECT_EQ(config[s.field], w.lo);
    EXPECT_EQ(config[s.field + 1], w.hi);
    EXPECT_EQ(config[s.field + 2], 0x5A) << "the byte after the field is untouched";
    EXPECT_EQ(choice_position(s, setting_value(s, config.data())), w.minutes);
  }
  const struct {
    int stored, position;
  } others[] = {{59999, 0}, {65535, 1}, {54465, 0}, {1, 0}};
  for (const auto &o : others) {
    EXPECT_FALSE(setting_offers(s, o.stored)) << o.stored;
    EXPECT_EQ(choice_position(s, o.stored), o.position) << o.stored;
  }
}

// The copy percentage is 1-100 and a stored 0 means the whole drive.
TEST(SettingsTable, CopyPercentReadsAStoredZeroAsAHundred) {
  const setting &s = setting_of(setting_id::copy_percent);
  config_block config{};
  EXPECT_EQ(setting_value(s, config.data()), 100);
  config[cfg::COPY_PERCENT] = 37;
  EXPECT_EQ(setting_value(s, config.data()), 37);
  EXPECT_FALSE(setting_offers(s, 0));
  EXPECT_FALSE(setting_offers(s, 101));
}

// What a script gives: numbers in the setting's unit, times also with a
// unit, choices by word or text in any case; never a choice's place in its
// list. A value outside the list parses (the unit may hold it) but is not
// offered.
TEST(SettingWords, ValuesFromScripts) {
  using enum setting_id;
  const struct {
    setting_id id;
    const char *text;
    std::optional<int> value;
  } cases[] = {
      {baud_rate, "38400", 2},
      {baud_rate, "2", std::nullopt},  // the old place in the list
      {baud_rate, "115200", std::nullopt},
      {image_copy_type, "block", 1},
      {image_copy_type, "BLOCK", 1},
      {image_copy_type, "1", std::nullopt},
      {image_copy_type, "partial", std::nullopt},
      {lazy_drive_delay, "7", 7},
      {lazy_drive_delay, "7s", 7},
      {lazy_drive_delay, "7 Seconds", 7},
      {lazy_drive_delay, "No Delay", 0},
      {lazy_drive_delay, "11", std::nullopt},
      {buzzer_mode, "disable", 0},
      {buzzer_mode, "Continuous", 1},
      {buzzer_mode, "beep on/off", 2},
      {buzzer_mode, "ON_OFF", 2},
      {buzzer_mode, "1", std::nullopt},
      {buzzer_off_at_start, "0m", 0},
      {buzzer_off_at_start, "1m", 60000},
      {buzzer_off_at_start, "60", 60000},
      {buzzer_off_at_start, "60s", 60000},
      {buzzer_off_at_start, "60000ms", 60000},
      {buzzer_off_at_start, "2 Minutes", 54464},
      {buzzer_off_at_start, "120", 54464},
      {buzzer_off_at_start, "Disabled", 0},
      {buzzer_off_at_start, "2", std::nullopt},  // 2 seconds
      {buzzer_off_at_start, "90", std::nullopt},
      {buzzer_off_at_start, "7m", std::nullopt},
      {buzzer_off_at_start, "1h", std::nullopt},
      {beep_on_time, "2", 1},  // 2 seconds, not the second choice
      {beep_on_time, "5", 2},
      {beep_on_time, "10s", 3},
      {beep_on_time, "1 Second", 0},
      {beep_on_time, "3", std::nullopt},
      {beep_off_time, "1m", std::nullopt},
      {beep_if_drive_failed, "Enabled", 1},
      {beep_if_single_mode, "disabled", 0},
      {beep_if_single_mode, "0", std::nullopt},
      {copy_percent, "100", 100},
      {copy_percent, "80", 80},
      {copy_percent, "0", 0},
      {copy_percent, "255", 255},
      {copy_percent, "256", std::nullopt},
      {copy_percent, "50%", std::nullopt},
      {rebuild_release_time, "255", 255},
      {rebuild_release_time, "256", std::nullopt},
      {reject_count, "", std::nullopt},
      {reject_count, " 5", std::nullopt},
      {reject_count, "-1", std::nullopt},
      {reject_count, "+5", std::nullopt},
      {reject_count, "99999999999999999999", std::nullopt},
  };
  for (const auto &c : cases) {
    const setting &s = setting_of(c.id);
    SCOPED_TRACE(std::string(s.key) + " " + c.text);
    EXPECT_EQ(parse_setting_word(s, c.text), c.value);
  }
}

// A code no choice stands for reads as "stored:N" and parses back to the
// code; "stored:N" never stands for a choice, which has its word.
TEST(SettingWords, StoredCodesRoundTripAndNeverNameAChoice) {
  using enum setting_id;
  const struct {
    setting_id id;
    int code;
    const char *word;
  } cases[] = {{buzzer_mode, 9, "stored:9"},
               {beep_on_time, 7, "stored:7"},
               {lazy_drive_delay, 42, "stored:42"},
               {buzzer_off_at_start, 59999, "stored:59999"},
               {reject_count, 200, "200"},
               {reject_count, 0, "0"}};
  for (const auto &c : cases) {
    const setting &s = setting_of(c.id);
    SCOPED_TRACE(s.key);
    EXPECT_FALSE(setting_offers(s, c.code));
    EXPECT_EQ(setting_word(s, c.code), c.word);
    EXPECT_EQ(parse_setting_word(s, c.word), c.code);
  }
  EXPECT_EQ(setting_text(setting_of(buzzer_mode), 9), "unknown (stored 9)");
  EXPECT_EQ(parse_setting_word(setting_of(buzzer_mode), "STORED:9"), 9);
  EXPECT_EQ(parse_setting_word(setting_of(buzzer_mode), "stored:1"), std::nullopt);
  EXPECT_EQ(parse_setting_word(setting_of(buzzer_mode), "stored:256"), std::nullopt);
  EXPECT_EQ(parse_setting_word(setting_of(buzzer_off_at_start), "stored:65536"), std::nullopt);
  EXPECT_EQ(parse_setting_word(setting_of(buzzer_mode), "stored:"), std::nullopt);
  EXPECT_EQ(parse_setting_word(setting_of(reject_count), "stored:200"), std::nullopt);
}

TEST(SettingWords, WhatEachSettingTakes) {
  using enum setting_id;
  EXPECT_EQ(setting_words(setting_of(buzzer_mode)), "disable, continuous, on_off");
  EXPECT_EQ(setting_words(setting_of(beep_on_time)), "1, 2, 5, 10 (seconds)");
  EXPECT_EQ(setting_words(setting_of(buzzer_off_at_start)), "0m, 1m, 2m, 3m, 4m, 5m, 6m (minutes)");
  EXPECT_EQ(setting_words(setting_of(copy_percent)), "1 to 100");
}

TEST(SettingChanges, EachSettingOnceAndDescribedAsScriptsGiveIt) {
  setting_changes changes;
  EXPECT_FALSE(changes.any());
  EXPECT_TRUE(changes.add(setting_id::copy_percent, 80));
  EXPECT_TRUE(changes.add(setting_id::buzzer_mode, BUZZER_ON_OFF));
  EXPECT_FALSE(changes.add(setting_id::copy_percent, 90));
  EXPECT_EQ(changes[setting_id::copy_percent], 80);
  EXPECT_TRUE(changes.any());
  EXPECT_EQ(describe_changes(changes), "buzzer_mode=on_off, copy_percent=80");
  config_block config{};
  config[cfg::BUZZER_MODE] = 9;
  EXPECT_EQ(describe_held(changes, settings_in(config.data())), "buzzer_mode=stored:9, copy_percent=100");
}

}  // namespace
}  // namespace kx7
