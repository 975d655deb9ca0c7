// The Buzzer tab: the buzzer's mode, its beep times, when it beeps at
// start, and how long it stays off after start.
#pragma once

#include "settings-tab.h"

namespace kx7::gui {

class BuzzerTab : public SettingsTab {
  Q_OBJECT

 public:
  explicit BuzzerTab(PageHost &host);

  int getBuzzerOptionsFromKX7() { return readAndShow(); }

  QComboBox *comboBoxBuzzerModeCtr = nullptr;
  QComboBox *comboBoxBeepOnTime = nullptr;
  QComboBox *comboBoxBeepOffTime = nullptr;
  QComboBox *comboBoxBeepStartIfSingleMode = nullptr;
  QComboBox *comboBoxBeepStartIfFail = nullptr;
  QComboBox *textLabelTimeBuzzerOffAtStart = nullptr;  // a combo box despite its name
  QPushButton *RestoreBuzzerDefaultsButton = nullptr;

 public slots:
  void RestoreBuzzerDefaultsButton_clicked() { restoreDefaults(); }
};

}  // namespace kx7::gui
