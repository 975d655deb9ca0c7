// The firmware page: a firmware upgrade's progress and messages.
#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;

namespace kx7::gui {

class FirmwarePage : public QWidget {
  Q_OBJECT

 public:
  explicit FirmwarePage(QWidget *parent = nullptr);

  QLabel *txtLblFirmUpHeader = nullptr;
  QProgressBar *progressBarFirmUpgr = nullptr;
  QLabel *txtLblFirmUpMsg = nullptr;
};

}  // namespace kx7::gui
