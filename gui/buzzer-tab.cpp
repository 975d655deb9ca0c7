/*
 * Builds the Buzzer tab entirely through SettingsTab: six choice rows made by addChoice, each tied
 * to a setting id, and the base class's restore button wired to restoreDefaults. The defaults
 * group and its question and failure texts go to the base constructor, so the restore runs there.
 */
#include "buzzer-tab.h"

#include <QPushButton>

namespace kx7::gui {

// DEFAULTS_BUZZER, the question and the failure text are what the base's restoreDefaults uses;
// only the buzzer group is reset.
BuzzerTab::BuzzerTab(PageHost &host)
    : SettingsTab(host, "BuzzerTab", QStringLiteral("To Change Options, Choose Values and Click on Save"),
                  "RestoreBuzzerDefaultsButton",
                  {DEFAULTS_BUZZER, "Do you want to restore the default Buzzer settings?",
                   "Unable to reset default Buzzer settings."}) {
  using enum setting_id;
  // The last field of each row rises in steps of 28 from row to row; a new row keeps that spacing.
  comboBoxBuzzerModeCtr = addChoice({"comboBoxBuzzerModeCtr", "Buzzer &Mode Control:", buzzer_mode, 34});
  comboBoxBeepOnTime = addChoice({"comboBoxBeepOnTime", "Beep O&n Time:", beep_on_time, 62});
  comboBoxBeepOffTime = addChoice({"comboBoxBeepOffTime", "Beep O&ff Time:", beep_off_time, 90});
  comboBoxBeepStartIfSingleMode = addChoice(
      {"comboBoxBeepStartIfSingleMode", "Beep at Start if &Single Mode:", beep_if_single_mode, 118});
  comboBoxBeepStartIfFail =
      addChoice({"comboBoxBeepStartIfFail", "Beep at Start if Drive F&ails:", beep_if_drive_failed, 146});
  textLabelTimeBuzzerOffAtStart = addChoice(
      {"textLabelTimeBuzzerOffAtStart", "&Time Buzzer Off At Start:", buzzer_off_at_start, 174});
  // The base creates the button; it is copied into this public member so code outside can reach it
  // by this name.
  RestoreBuzzerDefaultsButton = restore_button_;
  connect(RestoreBuzzerDefaultsButton, &QPushButton::clicked, this, &BuzzerTab::RestoreBuzzerDefaultsButton_clicked);
}

}  // namespace kx7::gui
