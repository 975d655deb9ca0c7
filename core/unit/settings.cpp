/*
 * Holds the single table of settings, built from per-setting choice lists by the choice and number
 * helpers, and the functions that look settings up and read or write their fields in a
 * configuration buffer. Compile-time checks make each setting_id equal its row's index, which
 * setting_of relies on. Reading and storing go by the row's coding: one byte, a little-endian
 * 16-bit word, or a byte where 0 reads as 100.
 */
#include "unit/settings.h"

#include <array>
#include <cstring>

#include "link/bytes.h"
#include "link/kx7.h"
#include "link/field-map.h"

namespace kx7 {

namespace {

constexpr int BYTE_MAX = 0xFF;
constexpr int MS16_MAX = 0xFFFF;

// The product is taken as unsigned and masked to 16 bits: ms_code(1) is 60000, ms_code(2) is
// 120000 - 65536 = 54464, and ms_code(6) is 32320. All seven time_off codes differ, so
// choice_index still finds each one.
constexpr int ms_code(int minutes) { return static_cast<int>((static_cast<unsigned>(minutes) * MS_PER_MINUTE) & 0xFFFFu); }

constexpr setting_choice baud_rates[] = {{0, "9600", "9600"}, {1, "19200", "19200"}, {2, "38400", "38400"}};
constexpr setting_choice copy_types[] = {{IMAGE_COPY_FULL, "full", "Full"}, {IMAGE_COPY_BLOCK, "block", "Block"}};
// The codes equal the seconds and the words are the plain numbers, so a script's "3s" reaches the
// word "3" through time_word.
constexpr setting_choice delays[] = {
    {0, "0", "No Delay"},   {1, "1", "1 Second"},   {2, "2", "2 Seconds"}, {3, "3", "3 Seconds"},
    {4, "4", "4 Seconds"},  {5, "5", "5 Seconds"},  {6, "6", "6 Seconds"}, {7, "7", "7 Seconds"},
    {8, "8", "8 Seconds"},  {9, "9", "9 Seconds"},  {10, "10", "10 Seconds"},
};
constexpr setting_choice disabled_enabled[] = {{SETTING_DISABLED, "disabled", "Disabled"},
                                               {SETTING_ENABLED, "enabled", "Enabled"}};
constexpr setting_choice buzzer_modes[] = {{BUZZER_DISABLE, "disable", "Disable"},
                                           {BUZZER_CONTINUOUS, "continuous", "Beep Continously"},
                                           {BUZZER_ON_OFF, "on_off", "Beep On/Off"}};
constexpr setting_choice time_off[] = {
    {ms_code(0), "0m", "Disabled"},  {ms_code(1), "1m", "1 Minute"},  {ms_code(2), "2m", "2 Minutes"},
    {ms_code(3), "3m", "3 Minutes"}, {ms_code(4), "4m", "4 Minutes"}, {ms_code(5), "5m", "5 Minutes"},
    {ms_code(6), "6m", "6 Minutes"},
};
// The codes are places 0 to 3 while the words carry the seconds, so "5s" reaches code 2 only
// through the word "5".
constexpr setting_choice beep_times[] = {{0, "1", "1 Second"}, {1, "2", "2 Seconds"}, {2, "5", "5 Seconds"},
                                         {3, "10", "10 Seconds"}};

// low and high stay 0, because setting_offers uses the choices whenever there are any.
constexpr setting choice(setting_id id, const char *key, int field, std::span<const setting_choice> choices, int group,
                         setting_unit unit = setting_unit::none, setting_coding coding = setting_coding::byte) {
  return {id, key, field, coding, choices, 0, 0, unit, group};
}

// Number rows have no choices and no time unit, and all of them reset with the RAID unit defaults
// group.
constexpr setting number(setting_id id, const char *key, int field, int low, int high,
                         setting_coding coding = setting_coding::byte) {
  return {id, key, field, coding, {}, low, high, setting_unit::none, DEFAULTS_RAID_UNIT};
}

using enum setting_id;
using enum setting_unit;

constexpr std::array table = {
    choice(baud_rate, "baud_rate", cfg::BAUD_RATE, baud_rates, DEFAULTS_STARTUP),
    choice(image_copy_type, "image_copy_type", cfg::COPY_TYPE, copy_types, DEFAULTS_STARTUP),
    choice(lazy_drive_delay, "lazy_drive_delay", cfg::LAZY_DELAY, delays, DEFAULTS_STARTUP, seconds),
    choice(hardware_logs, "hardware_logs", cfg::HW_LOGS, disabled_enabled, DEFAULTS_STARTUP),
    choice(buzzer_mode, "buzzer_mode", cfg::BUZZER_MODE, buzzer_modes, DEFAULTS_BUZZER),
    choice(buzzer_off_at_start, "buzzer_off_at_start", cfg::BUZZER_OFF_TIME, time_off, DEFAULTS_BUZZER, minutes,
           setting_coding::ms16),
    choice(beep_on_time, "beep_on_time", cfg::BEEP_ON_TIME, beep_times, DEFAULTS_BUZZER, seconds),
    choice(beep_off_time, "beep_off_time", cfg::BEEP_OFF_TIME, beep_times, DEFAULTS_BUZZER, seconds),
    choice(beep_if_drive_failed, "beep_if_drive_failed", cfg::BEEP_DRIVE_FAILED, disabled_enabled, DEFAULTS_BUZZER),
    choice(beep_if_single_mode, "beep_if_single_mode", cfg::BEEP_SINGLE_MODE, disabled_enabled, DEFAULTS_BUZZER),
    number(copy_percent, "copy_percent", cfg::COPY_PERCENT, 1, WHOLE_DRIVE_PERCENT, setting_coding::percent),
    number(reject_count, "reject_count", cfg::REJECT_COUNT, 1, 100),
    number(rebuild_release_time, "rebuild_release_time", cfg::RBLD_RELEASE_TIME, 0, BYTE_MAX),
};

// The table's order is the enumeration's, so an id indexes the table.
constexpr bool in_id_order() {
  for (size_t i = 0; i < table.size(); ++i)
    if (static_cast<size_t>(table[i].id) != i) return false;
  return true;
}
static_assert(in_id_order(), "settings table rows follow setting_id");
static_assert(table.size() == SETTING_COUNT, "one row for each setting_id");

}  // namespace

std::span<const setting> settings_table() { return table; }

const setting &setting_of(setting_id id) { return table[static_cast<size_t>(id)]; }

// Lengths are compared first, so memcmp never reads past either key, and the key passed need not
// end in a zero byte. The match is case-sensitive.
const setting *find_setting(const char *key, size_t length) {
  for (const setting &s : table)
    if (std::strlen(s.key) == length && std::memcmp(s.key, key, length) == 0) return &s;
  return nullptr;
}

const setting *find_setting(const char *key) { return find_setting(key, std::strlen(key)); }

const setting *setting_at(int field) {
  for (const setting &s : table)
    if (s.field == field) return &s;
  return nullptr;
}

int setting_value(const setting &s, const unsigned char *config) {
  const unsigned char *p = config + s.field;
  switch (s.coding) {
    case setting_coding::ms16: return static_cast<int>(get_le16(p));
    // A stored 0 reads as 100, so both 0 and 100 in the byte read as the whole drive.
    case setting_coding::percent: return p[0] == 0 ? WHOLE_DRIVE_PERCENT : p[0];
    case setting_coding::byte: break;
  }
  return p[0];
}

int setting_value(setting_id id, const unsigned char *config) { return setting_value(setting_of(id), config); }

void store_setting(const setting &s, unsigned char *config, int value) {
  // Only ms16 writes two bytes. Byte and percent rows write the value's low byte as given, so a
  // percent of 100 is stored as 100, not as 0.
  if (s.coding == setting_coding::ms16)
    put_le16(config + s.field, static_cast<unsigned>(value));
  else
    config[s.field] = static_cast<unsigned char>(value);
}

int setting_field_max(const setting &s) { return s.coding == setting_coding::ms16 ? MS16_MAX : BYTE_MAX; }

int choice_index(const setting &s, int value) {
  for (size_t i = 0; i < s.choices.size(); ++i)
    if (s.choices[i].code == value) return static_cast<int>(i);
  return -1;
}

bool setting_offers(const setting &s, int value) {
  if (!s.choices.empty()) return choice_index(s, value) >= 0;
  // Numbers are offered only within the inclusive range: reject_count offers 1 through 100, so 0
  // and 101 are not offered even though the byte can hold them.
  return value >= s.low && value <= s.high;
}

int choice_position(const setting &s, int value) {
  if (const int index = choice_index(s, value); index >= 0) return index;
  // For ms16, a code that no choice covers maps to its whole minutes by integer division, so 59999
  // gives 0 and 65535 gives 1. Other rows return the raw value.
  return s.coding == setting_coding::ms16 ? value / static_cast<int>(MS_PER_MINUTE) : value;
}

}  // namespace kx7
