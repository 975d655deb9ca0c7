// The frame's half of the Startup, Buzzer and Raid Unit tabs: filling them
// in one read, the Save button, and restoring all factory settings.
#include <QListWidget>
#include <QStackedWidget>

#include "email-page.h"
#include "kx7main.h"
#include "raid-unit-tab.h"
#include "startup-tab.h"

namespace kx7::gui {

// One read fills the three tabs; a tab that could not be filled holds no
// values of the unit and cannot be saved.
void KX7Main::loadStartupBuzzerRaidunitConfig() {
  const bool read = readForView(BUFF_CONFIG) == 0;
  for (SettingsTab *tab : settings_tabs_) read ? tab->showConfig(record_.config_buff) : tab->forget();
  if (!read) warn(product_name_, QStringLiteral("Unable to access KX7 unit."));
  config_modified_ = false;
  changeWidgetAppearance(SaveButton, "SaveGrey.gif", false);
}

void KX7Main::configOptionChanged() {
  config_modified_ = true;
  changeWidgetAppearance(SaveButton, "SaveOff.gif", true);
}

// After a tab's group was reset, Save stays on only for the other tabs'
// changes.
void KX7Main::followSettingsEdits() {
  config_modified_ = false;
  for (const SettingsTab *tab : settings_tabs_) config_modified_ = config_modified_ || tab->edited();
  changeWidgetAppearance(SaveButton, config_modified_ ? "SaveOff.gif" : "SaveGrey.gif", config_modified_);
}

// The configuration just read is the unit's now, with whatever another
// program changed since the tabs were filled; only the fields the user
// changed go over it.
bool KX7Main::writeSettings() {
  bool changed = false;
  for (const SettingsTab *tab : settings_tabs_) {
    changed = changed || tab->edited();
    tab->applyEdits(record_.config_buff);
  }
  if (!changed) return true;
  const int result = write_buffers(&record_, BUFF_CONFIG);
  if (result != KX7_BUSY) return result == 0;
  // Never answered: the unit may have taken the write or not, and only
  // what it holds now can tell.
  if (read_buffers(&record_, BUFF_CONFIG) != 0) return false;
  for (const SettingsTab *tab : settings_tabs_)
    if (!tab->showsEdits(record_.config_buff)) return false;
  return true;
}

void KX7Main::SaveButton_clicked() {
  if (MainWidgetStack->currentIndex() == static_cast<int>(page::email)) {
    if (email_page_->saveOptions()) setView(page::main_tabs, TAB_ARRAY);
    return;
  }
  if (MainWidgetStack->currentIndex() != static_cast<int>(page::main_tabs)) return;
  const Button answer = ask({QMessageBox::Question, QStringLiteral("Configuration Settings Have Been Modified"),
                             QStringLiteral("Save Modified Configuration?"), QMessageBox::Ok | QMessageBox::Cancel,
                             QMessageBox::Ok, QMessageBox::Cancel});
  if (answer != QMessageBox::Ok) return;
  if (read_buffers(&record_, BUFF_CONFIG) != 0) {
    warn(product_name_, QStringLiteral("Unable to Read Current Configuration."));
    return;
  }
  if (!writeSettings()) {
    warn(product_name_, QStringLiteral("Unable to Write Configuration to KX7."));
    return;
  }
  // The tabs show the unit's configuration as it is now.
  for (SettingsTab *tab : settings_tabs_) tab->showConfig(record_.config_buff);
  config_modified_ = false;
  changeWidgetAppearance(SaveButton, "SaveGrey.gif", false);
}

void KX7Main::toolsRestore_All_Factory_DefaultsAction_activated() {
  if (restore_factory_group(*this, {DEFAULTS_ALL, "Do you want to restore all of the default Factory settings?",
                                    "Unable to reset all default Factory settings."}))
    loadStartupBuzzerRaidunitConfig();
}

}  // namespace kx7::gui
