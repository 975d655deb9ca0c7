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
  // Following begins now: the elapsed time counts from here.
  void startFollowing();
  // One poll of a running copy: its state, the time it still needs, and
  // percent_setting, the share of the drive the copy covers.
  void showProgress(const unit_state &s, const copy_time_left &left, int percent_setting);
  static QString getTimeRemaining(const copy_time_left &left);

  QLabel *textLabelRebuildHeader = nullptr;
  QLabel *textLabelRebuildBackupAnimation = nullptr;
  QLabel *textLabelRebuildTimeRemaining = nullptr;
  QProgressBar *progressBarRebuild = nullptr;
  QLabel *textLabelTotalCompleted = nullptr;
  QLabel *textLabelRebuildTimeElapsed = nullptr;

 private:
  int64_t started_ = 0;  // when following began, seconds since the epoch
};

}  // namespace kx7::gui
