// The Startup tab: hardware logs, serial baud rate, image copy type and the
// lazy-drive delay. The image copy type also decides the Raid Unit tab's
// copy percentage row.
#pragma once

#include "settings-tab.h"

namespace kx7::gui {

class StartupTab : public SettingsTab {
  Q_OBJECT

 public:
  explicit StartupTab(PageHost &host);

  int getStartupOptionsFromKX7() { return readAndShow(); }

  QComboBox *comboBoxLogInfo = nullptr;
  QComboBox *comboBoxSerPortBaudRate = nullptr;
  QComboBox *comboBoxImageCopyType = nullptr;
  QComboBox *comboBoxLazyDriveExtraDelay = nullptr;
  QPushButton *RestoreStartupDefaultsButton = nullptr;

 signals:
  // The image copy type shown, loaded or chosen (IMAGE_COPY_FULL or _BLOCK).
  void copyTypeShown(int copy_type);

 public slots:
  void comboBoxImageCopyType_activated(int index);
  void RestoreStartupDefaultsButton_clicked() { restoreDefaults(); }

 protected:
  void valuesShown(const unit_settings &values) override;
};

}  // namespace kx7::gui
