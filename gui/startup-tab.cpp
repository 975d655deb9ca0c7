/*
 * Builds the Startup tab's four choice fields and reports the image copy type through
 * copyTypeShown on every fill and every user pick; the save flow wires that signal to the Raid
 * Unit tab's percent row.
 */
#include "startup-tab.h"

#include <QComboBox>
#include <QPushButton>

namespace kx7::gui {

StartupTab::StartupTab(PageHost &host)
    : SettingsTab(host, "StartupTab", QStringLiteral("To Change Startup Options, Choose Values and Click on Save"),
                  "RestoreStartupDefaultsButton",
                  {DEFAULTS_STARTUP, "Do you want to restore the default Startup settings?",
                   "Unable to reset default Startup settings."}) {
  using enum setting_id;
  comboBoxLogInfo = addChoice({"comboBoxLogInfo", "&Log Information:", hardware_logs, 40});
  comboBoxSerPortBaudRate = addChoice({"comboBoxSerPortBaudRate", "Serial &Port Baud Rate:", baud_rate, 70});
  // Not wired to userChanged here: its own slot reports the change and then the new copy type.
  comboBoxImageCopyType = addChoice({"comboBoxImageCopyType", "&Image Copy Type:", image_copy_type, 100}, false);
  comboBoxLazyDriveExtraDelay =
      addChoice({"comboBoxLazyDriveExtraDelay", "Lazy &Drive Extra Delay:", lazy_drive_delay, 130});
  RestoreStartupDefaultsButton = restore_button_;
  connect(comboBoxImageCopyType, &QComboBox::activated, this, &StartupTab::comboBoxImageCopyType_activated);
  connect(RestoreStartupDefaultsButton, &QPushButton::clicked, this, &StartupTab::RestoreStartupDefaultsButton_clicked);
}

void StartupTab::comboBoxImageCopyType_activated(int) {
  userChanged();
  emit copyTypeShown(valueOf(setting_id::image_copy_type));
}

// Sends the stored value itself, so a type the list does not offer still reaches the percent row.
void StartupTab::valuesShown(const unit_settings &values) { emit copyTypeShown(values[setting_id::image_copy_type]); }

}  // namespace kx7::gui
