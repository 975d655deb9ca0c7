// Every setting the user can change, in one table: where it lives in the
// configuration buffer, how it is coded there, its choices or range, the
// factory-default group that resets it, and a stable key for scripts. The
// console menus, the GUI tabs and scripted settings all read this table.
//
// A setting's value is the number its field holds, read whole: a choice's
// code (for the buzzer's time off at start, its 16-bit milliseconds) or the
// number itself (the copy percentage reads a stored 0 as 100). What people
// read and scripts give for a value is in setting-words.h; reading and
// writing the unit's settings is in settings-write.h.
#pragma once

#include <cstddef>
#include <span>

namespace kx7 {

enum class setting_coding {
  byte,        // one byte holding the value
  ms16,        // 16-bit little-endian milliseconds
  percent,     // a number 1-100 in one byte; a stored 0 reads as 100
};

// The unit a time is given in by people: the menus and tabs show seconds or
// minutes; a script may give a time in seconds or with a unit.
enum class setting_unit { none, seconds, minutes };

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

// Named values of the choices that code tests for.
constexpr int IMAGE_COPY_FULL = 0;
constexpr int IMAGE_COPY_BLOCK = 1;
constexpr int SETTING_DISABLED = 0;
constexpr int SETTING_ENABLED = 1;
constexpr int BUZZER_DISABLE = 0;
constexpr int BUZZER_CONTINUOUS = 1;
constexpr int BUZZER_ON_OFF = 2;
constexpr int WHOLE_DRIVE_PERCENT = 100;

// One value a setting offers: the code its field holds for it, the word a
// script gives for it (and --get prints), and the text the menus and tabs
// show for it.
struct setting_choice {
  int code;
  const char *word;
  const char *text;
};

struct setting {
  setting_id id;
  const char *key;                          // stable, for scripts: lower case and underscores
  int field;                                // configuration buffer offset
  setting_coding coding;
  std::span<const setting_choice> choices;  // in the order shown; empty for numbers
  int low;                                  // a number's range; unused for choices
  int high;
  setting_unit unit;
  int defaults_group;                       // DEFAULTS_STARTUP, _BUZZER or _RAID_UNIT
};

// The whole table, in the order the menus and tabs show the settings.
std::span<const setting> settings_table();
const setting &setting_of(setting_id id);
// The setting with this key, or nullptr.
const setting *find_setting(const char *key, size_t length);
const setting *find_setting(const char *key);
// The setting stored at this configuration offset, or nullptr.
const setting *setting_at(int field);

// The value stored in config (see above). A stored code no choice stands
// for, or a number out of range, comes back as it is.
int setting_value(const setting &s, const unsigned char *config);
int setting_value(setting_id id, const unsigned char *config);
// Stores a value in config; only the setting's own bytes change. The value
// must fit the field (a byte, or 16 bits for ms16).
void store_setting(const setting &s, unsigned char *config, int value);
// The largest value the field can hold.
int setting_field_max(const setting &s);
// Whether the menus and tabs offer the value: one of the choices, or a
// number within the range.
bool setting_offers(const setting &s, int value);
// The place of the value among the choices, or -1.
int choice_index(const setting &s, int value);

// Where the menus' numbering puts a value: its choice's place, or for a
// code no choice stands for, the number the unit holds (the time off at
// start: its whole minutes, 59999 ms being 0).
int choice_position(const setting &s, int value);

// The buzzer's time off at start is stored in milliseconds, and 2 to 6
// minutes do not fit its 16 bits: they are stored as the low 16 bits of
// minutes x 60000, and exactly those codes read back as the minutes chosen.
constexpr unsigned MS_PER_MINUTE = 60000;

}  // namespace kx7
