#include "unit/settings-write.h"

#include "app/app-log.h"
#include "internal/kx7-internal.h"
#include "unit/setting-words.h"

namespace kx7 {

namespace {

bool holds_all(const setting_changes &changes, const unit_settings &held) {
  for (const setting &s : settings_table())
    if (const std::optional<int> &v = changes[s.id]; v && held[s.id] != *v) return false;
  return true;
}

// Stores each value that differs from what the unit holds into the record's
// configuration; nothing of a setting whose value is the same moves, so a
// stored 0 per cent stays 0. False, with nothing stored, when a differing
// value is not one the menus offer.
bool store_differing(_kx7info *info, const setting_changes &changes, const unit_settings &held, settings_write &w,
                     bool *differs) {
  *differs = false;
  for (const setting &s : settings_table()) {
    const std::optional<int> &v = changes[s.id];
    if (!v || held[s.id] == *v || setting_offers(s, *v)) continue;
    w.outcome = settings_outcome::not_offered;
    w.not_offered = s.id;
    return false;
  }
  for (const setting &s : settings_table()) {
    const std::optional<int> &v = changes[s.id];
    if (!v || held[s.id] == *v) continue;
    store_setting(s, info->config_buff, *v);
    *differs = true;
  }
  return true;
}

// The configuration read again after a write; the outcome when it holds
// every value, or the one given.
settings_outcome read_again(_kx7info *info, const setting_changes &changes, settings_write &w,
                            settings_outcome otherwise, settings_outcome unread) {
  w.held_known = read_settings(info, &w.held) == 0;
  if (!w.held_known) return unread;
  return holds_all(changes, w.held) ? settings_outcome::written : otherwise;
}

settings_outcome write_and_check(_kx7info *info, const setting_changes &changes, settings_write &w) {
  const int result = write_buffers(info, BUFF_CONFIG);
  if (result == -1) return settings_outcome::refused;
  // Never answered: the unit may have taken the write or not, and only what
  // it holds now can tell.
  if (result == KX7_BUSY)
    return read_again(info, changes, w, settings_outcome::unanswered, settings_outcome::unanswered);
  return read_again(info, changes, w, settings_outcome::not_kept, settings_outcome::unconfirmed);
}

void log_outcome(const char *source, const setting_changes &changes, const settings_write &w) {
  std::string outcome;
  switch (w.outcome) {
    case settings_outcome::written: outcome = "written"; break;
    case settings_outcome::unreadable: outcome = "not written, the configuration could not be read"; break;
    case settings_outcome::refused: outcome = "not written, the unit refused the write"; break;
    case settings_outcome::unanswered: outcome = "not written, the unit did not answer the write"; break;
    case settings_outcome::not_kept: outcome = "not kept, the unit holds " + describe_held(changes, w.held); break;
    case settings_outcome::unconfirmed:
      outcome = "written, not confirmed: the configuration could not be read again";
      break;
    case settings_outcome::unchanged:
    case settings_outcome::not_offered: return;
  }
  write_kx7_app_log(source, ("Settings " + describe_changes(changes) + ": " + outcome).c_str());
}

settings_write write_held(_kx7info *info, const setting_changes &changes) {
  settings_write w;
  // Another program's write between this read and this write would be
  // undone by it: the unit's lock is held from the read to the end.
  const exchange_lock hold(info->path);
  if (!hold.ok() || read_settings(info, &w.held) != 0) return w;
  w.held_known = true;
  bool differs = false;
  if (!store_differing(info, changes, w.held, w, &differs)) return w;
  w.outcome = differs ? write_and_check(info, changes, w) : settings_outcome::unchanged;
  return w;
}

}  // namespace

bool setting_changes::add(setting_id id, int value) {
  std::optional<int> &slot = values_[static_cast<size_t>(id)];
  if (slot) return false;
  slot = value;
  return true;
}

bool setting_changes::any() const {
  for (const std::optional<int> &v : values_)
    if (v) return true;
  return false;
}

unit_settings settings_in(const unsigned char *config) {
  unit_settings out;
  for (const setting &s : settings_table()) out.set(s.id, setting_value(s, config));
  return out;
}

unit_settings held_settings(const _kx7info *info) { return settings_in(info->config_buff); }

int read_settings(_kx7info *info, unit_settings *out) {
  const int result = read_buffers(info, BUFF_CONFIG);
  if (result == 0) *out = held_settings(info);
  return result;
}

settings_write write_settings(_kx7info *info, const setting_changes &changes, const char *log_source) {
  const settings_write w = write_held(info, changes);
  log_outcome(log_source, changes, w);
  return w;
}

std::string describe_changes(const setting_changes &changes) {
  std::string out;
  for (const setting &s : settings_table())
    if (const std::optional<int> &v = changes[s.id])
      out += (out.empty() ? "" : ", ") + std::string(s.key) + "=" + setting_word(s, *v);
  return out;
}

std::string describe_held(const setting_changes &changes, const unit_settings &held) {
  std::string out;
  for (const setting &s : settings_table())
    if (changes[s.id]) out += (out.empty() ? "" : ", ") + std::string(s.key) + "=" + setting_word(s, held[s.id]);
  return out;
}

}  // namespace kx7
