#include "unit/settings.h"

#include <array>
#include <cctype>
#include <charconv>

#include "link/bytes.h"
#include "link/kx7.h"
#include "link/field-map.h"

namespace kx7 {

namespace {

constexpr int TIME_OFF_MAX_MINUTES = 6;

constexpr const char *baud_rates[] = {"9600", "19200", "38400"};
constexpr const char *copy_types[] = {"Full", "Block"};
constexpr const char *delays[] = {"No Delay",  "1 Second",  "2 Seconds", "3 Seconds", "4 Seconds",  "5 Seconds",
                                  "6 Seconds", "7 Seconds", "8 Seconds", "9 Seconds", "10 Seconds"};
constexpr const char *disabled_enabled[] = {"Disabled", "Enabled"};
constexpr const char *buzzer_modes[] = {"Disable", "Beep Continously", "Beep On/Off"};
constexpr const char *time_off[] = {"Disabled",  "1 Minute",  "2 Minutes", "3 Minutes",
                                    "4 Minutes", "5 Minutes", "6 Minutes"};
constexpr const char *beep_times[] = {"1 Second", "2 Seconds", "5 Seconds", "10 Seconds"};

constexpr setting choice(setting_id id, const char *key, int field, std::span<const char *const> names, int group,
                         setting_coding coding = setting_coding::choice) {
  return {id, key, field, coding, names, 0, static_cast<int>(names.size()) - 1, group};
}

constexpr setting number(setting_id id, const char *key, int field, int low, int high,
                         setting_coding coding = setting_coding::number) {
  return {id, key, field, coding, {}, low, high, DEFAULTS_RAID_UNIT};
}

using enum setting_id;

constexpr std::array table = {
    choice(baud_rate, "baud_rate", cfg::BAUD_RATE, baud_rates, DEFAULTS_STARTUP),
    choice(image_copy_type, "image_copy_type", cfg::COPY_TYPE, copy_types, DEFAULTS_STARTUP),
    choice(lazy_drive_delay, "lazy_drive_delay", cfg::LAZY_DELAY, delays, DEFAULTS_STARTUP),
    choice(hardware_logs, "hardware_logs", cfg::HW_LOGS, disabled_enabled, DEFAULTS_STARTUP),
    choice(buzzer_mode, "buzzer_mode", cfg::BUZZER_MODE, buzzer_modes, DEFAULTS_BUZZER),
    choice(buzzer_off_at_start, "buzzer_off_at_start", cfg::BUZZER_OFF_TIME, time_off, DEFAULTS_BUZZER, setting_coding::minutes_ms),
    choice(beep_on_time, "beep_on_time", cfg::BEEP_ON_TIME, beep_times, DEFAULTS_BUZZER),
    choice(beep_off_time, "beep_off_time", cfg::BEEP_OFF_TIME, beep_times, DEFAULTS_BUZZER),
    choice(beep_if_drive_failed, "beep_if_drive_failed", cfg::BEEP_DRIVE_FAILED, disabled_enabled, DEFAULTS_BUZZER),
    choice(beep_if_single_mode, "beep_if_single_mode", cfg::BEEP_SINGLE_MODE, disabled_enabled, DEFAULTS_BUZZER),
    number(copy_percent, "copy_percent", cfg::COPY_PERCENT, 1, 100, setting_coding::percent),
    number(reject_count, "reject_count", cfg::REJECT_COUNT, 1, 100),
    number(rebuild_release_time, "rebuild_release_time", cfg::RBLD_RELEASE_TIME, 0, 255),
};

// The table's order is the enumeration's, so an id indexes the table.
constexpr bool in_id_order() {
  for (size_t i = 0; i < table.size(); ++i)
    if (static_cast<size_t>(table[i].id) != i) return false;
  return true;
}
static_assert(in_id_order(), "settings table rows follow setting_id");
static_assert(table.size() == SETTING_COUNT, "one row for each setting_id");

constexpr int FULL_PERCENT = 100;

bool same_words(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

std::optional<int> whole_number(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

}  // namespace

std::span<const setting> settings_table() { return table; }

const setting &setting_of(setting_id id) { return table[static_cast<size_t>(id)]; }

const setting *find_setting(std::string_view key) {
  for (const setting &s : table)
    if (key == s.key) return &s;
  return nullptr;
}

const setting *setting_at(int field) {
  for (const setting &s : table)
    if (s.field == field) return &s;
  return nullptr;
}

int setting_value(const setting &s, const unsigned char *config) {
  const unsigned char *p = config + s.field;
  switch (s.coding) {
    case setting_coding::minutes_ms: return ms_field_to_minutes(p);
    case setting_coding::percent: return p[0] == 0 ? FULL_PERCENT : p[0];
    case setting_coding::choice:
    case setting_coding::number: break;
  }
  return p[0];
}

int setting_value(setting_id id, const unsigned char *config) { return setting_value(setting_of(id), config); }

void store_setting(const setting &s, unsigned char *config, int value) {
  if (s.coding == setting_coding::minutes_ms)
    minutes_to_ms_field(config + s.field, value);
  else
    config[s.field] = static_cast<unsigned char>(value);
}

bool setting_in_range(const setting &s, int value) { return value >= s.low && value <= s.high; }

std::string setting_text(const setting &s, int value) {
  if (!s.choices.empty() && setting_in_range(s, value)) return s.choices[static_cast<size_t>(value)];
  return std::to_string(value);
}

std::optional<int> parse_setting_value(const setting &s, std::string_view text) {
  for (size_t i = 0; i < s.choices.size(); ++i)
    if (same_words(text, s.choices[i])) return static_cast<int>(i);
  const std::optional<int> value = whole_number(text);
  if (!value || !setting_in_range(s, *value)) return std::nullopt;
  return value;
}

int ms_field_to_minutes(const unsigned char *field) {
  const unsigned stored = get_le16(field);
  for (int minutes = 0; minutes <= TIME_OFF_MAX_MINUTES; ++minutes)
    if (stored == ((static_cast<unsigned>(minutes) * MS_PER_MINUTE) & 0xFFFFu)) return minutes;
  return static_cast<int>(stored / MS_PER_MINUTE);
}

void minutes_to_ms_field(unsigned char *field, int minutes) {
  put_le16(field, (static_cast<unsigned>(minutes) * MS_PER_MINUTE) & 0xFFFFu);
}

}  // namespace kx7
