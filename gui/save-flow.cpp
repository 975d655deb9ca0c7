#include "save-flow.h"

#include "buzzer-tab.h"
#include "raid-unit-tab.h"
#include "startup-tab.h"
#include "unit/settings-write.h"

namespace kx7::gui {

namespace {
constexpr const char *SAVE_SOURCE = "KX7App Save";
}  // namespace

SaveFlow::SaveFlow(PageHost &host, std::function<void(bool)> showModified, QObject *parent)
    : QObject(parent),
      host_(host),
      startup_(new StartupTab(host)),
      buzzer_(new BuzzerTab(host)),
      raid_unit_(new RaidUnitTab(host)),
      tabs_{startup_, buzzer_, raid_unit_},
      show_modified_(std::move(showModified)) {
  for (SettingsTab *tab : tabs_) {
    connect(tab, &SettingsTab::changed, this, &SaveFlow::userChanged);
    connect(tab, &SettingsTab::reset, this, &SaveFlow::followEdits);
  }
  // The percentage row follows the copy type the Startup tab shows.
  connect(startup_, &StartupTab::copyTypeShown, raid_unit_, &RaidUnitTab::setPercentCopyRow);
}

void SaveFlow::showModified(bool modified) {
  modified_ = modified;
  show_modified_(modified);
}

void SaveFlow::load() {
  const bool read = host_.readForView(BUFF_CONFIG) == 0;
  const unit_settings values = held_settings(host_.record());
  for (SettingsTab *tab : tabs_) read ? tab->showValues(values) : tab->forget();
  if (!read) host_.warn(host_.productName(), QStringLiteral("Unable to access KX7 unit."));
  showModified(false);
}

void SaveFlow::followEdits() {
  bool modified = false;
  for (const SettingsTab *tab : tabs_) modified = modified || tab->edited();
  showModified(modified);
}

// The unit's settings as they are when Save is answered, with whatever
// another program changed since the tabs were filled: only the values the
// user changed go over them.
void SaveFlow::save() {
  const Button answer =
      host_.ask({QMessageBox::Question, QStringLiteral("Configuration Settings Have Been Modified"),
                 QStringLiteral("Save Modified Configuration?"), QMessageBox::Ok | QMessageBox::Cancel,
                 QMessageBox::Ok, QMessageBox::Cancel});
  if (answer != QMessageBox::Ok) return;
  setting_changes changes;
  for (const SettingsTab *tab : tabs_) tab->giveEdits(&changes);
  const settings_write w = write_settings(host_.record(), changes, SAVE_SOURCE);
  if (w.outcome == settings_outcome::unreadable) {
    host_.warn(host_.productName(), QStringLiteral("Unable to Read Current Configuration."));
    return;
  }
  if (!w.ok()) {
    host_.warn(host_.productName(), QStringLiteral("Unable to Write Configuration to KX7."));
    return;
  }
  // The tabs show the unit's settings as they are now.
  for (SettingsTab *tab : tabs_) tab->showValues(w.held);
  showModified(false);
}

void SaveFlow::restoreAll() {
  if (restore_factory_group(host_, {DEFAULTS_ALL, "Do you want to restore all of the default Factory settings?",
                                    "Unable to reset all default Factory settings."}))
    load();
}

}  // namespace kx7::gui
