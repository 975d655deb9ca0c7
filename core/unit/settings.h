// Every setting the user can change, in one table: where it lives in the
// configuration buffer, how it is coded there, its choices or range, the
// factory-default group that resets it, and a stable key for scripts. The
// console menus, the GUI tabs and scripted settings all read this table.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kx7 {

enum class setting_coding {
  choice,      // one byte holding the choice's index
  minutes_ms,  // choice = minutes, stored as 16-bit milliseconds (low 16 bits kept)
  number,      // one byte holding the number
  percent,     // a number 1-100 in one byte; a stored 0 reads as 100
};

// The settings by name in the code, in the table's order.
enum class setting_id {
  baud_rate,
  image_copy_type,
  lazy_drive_delay,
  hardware_logs,
  buzzer_mode,
  buzzer_off_at_start,
  beep_on_time,
  beep_off_time,
  beep_if_drive_failed,
  beep_if_single_mode,
  copy_percent,
  reject_count,
  rebuild_release_time,
};
constexpr size_t SETTING_COUNT = static_cast<size_t>(setting_id::rebuild_release_time) + 1;

struct setting {
  setting_id id;
  const char *key;                        // stable, for scripts: lower case and underscores
  int field;                              // configuration buffer offset
  setting_coding coding;
  std::span<const char *const> choices;   // names, index 0 first; empty for numbers
  int low;                                // the value's range: choice indices or numbers
  int high;
  int defaults_group;                     // DEFAULTS_STARTUP, _BUZZER or _RAID_UNIT
};

// The whole table, in the order the menus and tabs show the settings.
std::span<const setting> settings_table();
const setting &setting_of(setting_id id);
// The setting with this key, or nullptr.
const setting *find_setting(std::string_view key);
// The setting stored at this configuration offset, or nullptr.
const setting *setting_at(int field);

// The value stored in config: the choice index or the number. A stored
// byte no choice stands for comes back as is (outside low..high).
int setting_value(const setting &s, const unsigned char *config);
int setting_value(setting_id id, const unsigned char *config);
// Stores value (within low..high) in config; only the setting's own bytes change.
void store_setting(const setting &s, unsigned char *config, int value);
bool setting_in_range(const setting &s, int value);
// The choice's name or the number as text.
std::string setting_text(const setting &s, int value);
// A value from what a user or script gives: a choice's name (any case) or
// a number in range (a choice's index); nothing otherwise.
std::optional<int> parse_setting_value(const setting &s, std::string_view text);

// The buzzer's time off at start, for its menu and tab: minutes from the
// stored milliseconds, and back. The field has 16 bits, so 2 to 6 minutes
// are stored as the low 16 bits of minutes x 60000; those exact values read
// back as the minutes chosen.
constexpr unsigned MS_PER_MINUTE = 60000;
int ms_field_to_minutes(const unsigned char *field);
void minutes_to_ms_field(unsigned char *field, int minutes);

}  // namespace kx7
