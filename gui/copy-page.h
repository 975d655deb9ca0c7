// The copy page: a mirror copy's progress as the window follows it, with
// the time it has taken since and the time it still needs.
#pragma once

#include <QString>
#include <QWidget>
#include <cstdint>

#include "unit/copy-state.h"
#include "unit/unit-state.h"

class QLabel;
class QProgressBar;

namespace kx7::gui {

class CopyPage : public QWidget {
  Q_OBJECT

 public:
  explicit CopyPage(QWidget *parent = nullptr);

  // Back to "Starting Mirror Imaging", nothing copied yet.
  void resetRebuilScreen();
  // Following begins now: the times count from here.
  void startFollowing();
  // One poll of a running copy; percent_setting is the share of the drive
  // the copy covers.
  void showProgress(const unit_state &s, int percent_setting);
  QString getTimeRemaining(unsigned long long done, unsigned long long total);

  QLabel *textLabelRebuildHeader = nullptr;
  QLabel *textLabelRebuildBackupAnimation = nullptr;
  QLabel *textLabelRebuildTimeRemaining = nullptr;
  QProgressBar *progressBarRebuild = nullptr;
  QLabel *textLabelTotalCompleted = nullptr;
  QLabel *textLabelRebuildTimeElapsed = nullptr;

 private:
  copy_baseline baseline_;  // where following the copy began
  int64_t started_ = 0;     // when following began, seconds since the epoch
};

}  // namespace kx7::gui
