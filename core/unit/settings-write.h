// Reading the unit's settings as values, and the one rule by which every
// program writes them (kx7-console's --set and option menus, KX7App's Save
// and its start-up): with the unit's exchange lock held from the read to
// the end, read the configuration as it is now, change only the settings
// whose value differs, write, and read again. The write counts only when
// that read shows every value given; nothing is written when nothing
// differs. A value the menus do not offer is taken only while the unit
// holds it, and is then left as it is.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "link/kx7.h"
#include "unit/settings.h"

namespace kx7 {

// Every setting's value, as one read of the unit found them.
class unit_settings {
 public:
  int operator[](setting_id id) const { return values_[static_cast<size_t>(id)]; }
  void set(setting_id id, int value) { values_[static_cast<size_t>(id)] = value; }

 private:
  std::array<int, SETTING_COUNT> values_{};
};

// The values one write gives, for some of the settings.
class setting_changes {
 public:
  // False, and nothing changes, when the setting has a value here already.
  bool add(setting_id id, int value);
  const std::optional<int> &operator[](setting_id id) const { return values_[static_cast<size_t>(id)]; }
  bool any() const;

 private:
  std::array<std::optional<int>, SETTING_COUNT> values_{};
};

// The values in a configuration buffer.
unit_settings settings_in(const unsigned char *config);
// The values of the configuration last read into the record.
unit_settings held_settings(const _kx7info *info);
// Reads the configuration: 0 with *out filled, else what the read returned.
int read_settings(_kx7info *info, unit_settings *out);

enum class settings_outcome {
  written,      // written, and read again holding every value
  unchanged,    // the unit held every value already: nothing was written
  unreadable,   // the configuration could not be read (or the unit stayed in use): nothing written
  not_offered,  // a value the menus do not offer, which the unit does not hold: nothing written
  refused,      // the unit refused the write
  unanswered,   // the write was never answered, and the unit does not hold the values
  not_kept,     // written, but read again the unit holds other values
  unconfirmed,  // written, but the configuration could not be read again
};

struct settings_write {
  settings_outcome outcome = settings_outcome::unreadable;
  // What the last read that succeeded found: after the write when it was
  // read again. held_known is false when no read succeeded.
  unit_settings held;
  bool held_known = false;
  setting_id not_offered = setting_id::baud_rate;  // the first such setting, for not_offered
  bool ok() const { return outcome == settings_outcome::written || outcome == settings_outcome::unchanged; }
};

// The write rule above. Each outcome but unchanged and not_offered is
// written to the application log under log_source: "Settings
// copy_percent=80, baud_rate=9600: written".
settings_write write_settings(_kx7info *info, const setting_changes &changes, const char *log_source);

// "baud_rate=9600, copy_percent=50": the changes as a script gives them.
std::string describe_changes(const setting_changes &changes);
// The same settings with the values the unit holds.
std::string describe_held(const setting_changes &changes, const unit_settings &held);

}  // namespace kx7
