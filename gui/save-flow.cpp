#include "save-flow.h"

#include "settings-tab.h"
#include "unit/settings-write.h"

namespace kx7::gui {

namespace {
constexpr const char *SAVE_SOURCE = "KX7App Save";
}  // namespace

SaveFlow::SaveFlow(PageHost &host, std::vector<SettingsTab *> tabs, std::function<void(bool)> showModified,
                   QObject *parent)
    : QObject(parent),
      host_(host), tabs_(std::move(tabs)), show_modified_(std::move(showModified)) {
  for (SettingsTab *tab : tabs_) connect(tab, &SettingsTab::reset, this, &SaveFlow::followEdits);
}

void SaveFlow::load() {
  const bool read = host_.readForView(BUFF_CONFIG) == 0;
  const unit_settings values = held_settings(host_.record());
  for (SettingsTab *tab : tabs_) read ? tab->showValues(values) : tab->forget();
  if (!read) host_.warn(host_.productName(), QStringLiteral("Unable to access KX7 unit."));
  show_modified_(false);
}

void SaveFlow::followEdits() {
  bool modified = false;
  for (const SettingsTab *tab : tabs_) modified = modified || tab->edited();
  show_modified_(modified);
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
  show_modified_(false);
}

void SaveFlow::restoreAll() {
  if (restore_factory_group(host_, {DEFAULTS_ALL, "Do you want to restore all of the default Factory settings?",
                                    "Unable to reset all default Factory settings."}))
    load();
}

}  // namespace kx7::gui
