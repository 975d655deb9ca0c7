// The firmware page: a firmware upgrade's progress, its times and its
// messages, and the states the window's upgrade flow goes through.
#pragma once

#include <QString>
#include <QWidget>
#include <cstdint>

class QLabel;
class QProgressBar;

namespace kx7::gui {

// The window's firmware upgrade state: 0 while none runs, set from the
// moment the flow starts until it has ended.
enum firmware_state : int {
  FW_NONE = 0,
  FW_STARTED = 1,      // files and questions; the HEX file is read
  FW_ERASING = 2,
  FW_PROGRAMMING = 3,
  FW_VERIFYING = 4,
  FW_DIALOG_OPEN = 5,  // a box asks about the upgrade: its steps wait
  FW_CANCELLED = 6,    // the user confirmed the cancel: the upgrade ends at its next step
};

class FirmwarePage : public QWidget {
  Q_OBJECT

 public:
  explicit FirmwarePage(QWidget *parent = nullptr);

  // "Firmware Upgrade", no message, nothing done.
  void resetFirmwareUpgradeScreen();
  // done of total bytes, as a share on the progress bar.
  void updateFirmwareUpdateScreen(int64_t total, int64_t done);
  // Time since programming began and the estimate for the rest (negative:
  // not known yet).
  void showTimes(int64_t elapsed_ms, int64_t remaining_ms);
  void showMessage(const QString &text);

  QLabel *txtLblFirmUpHeader = nullptr;
  QProgressBar *progressBarFirmUpgr = nullptr;
  QLabel *txtLblFirmUpMsg = nullptr;
  QLabel *txtLblFirmUpTime = nullptr;
};

}  // namespace kx7::gui
