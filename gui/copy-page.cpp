/*
 * Shows a running mirror copy as a page of labels and a progress bar. The constructor places the
 * widgets, and resetRebuilScreen puts back the starting texts. startFollowing stamps the
 * wall-clock start. Each showProgress call then fills in the header with both channels, the bar,
 * the gigabytes done, the time remaining from getTimeRemaining, and the time elapsed since that
 * stamp. startFollowing has to run first for the elapsed time to count from when following began.
 */
#include "copy-page.h"

#include <QLabel>
#include <QProgressBar>
#include <ctime>

#include "base/clock.h"
#include "form.h"
#include "unit/copy-state.h"
#include "unit/measures.h"

namespace kx7::gui {

CopyPage::CopyPage(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("WStackPage_4"));
  textLabelRebuildHeader = title(this, "textLabelRebuildHeader", QString(), QRect(20, 14, 480, 24));
  textLabelRebuildBackupAnimation = placed(new QLabel(this), "textLabelRebuildBackupAnimation",
                                           QRect(20, 50, 160, 48), QStringLiteral("Copy animation"));
  textLabelRebuildTimeRemaining = placed(new QLabel(this), "textLabelRebuildTimeRemaining", QRect(190, 64, 310, 22));
  progressBarRebuild =
      progress_bar(this, "progressBarRebuild", QRect(20, 120, 480, 24), QStringLiteral("Copy progress"));
  textLabelTotalCompleted = placed(new QLabel(this), "textLabelTotalCompleted", QRect(20, 152, 480, 22));
  textLabelRebuildTimeElapsed =
      placed(new QLabel(this), "textLabelRebuildTimeElapsed", QRect(190, 88, 310, 22));
}

void CopyPage::resetRebuilScreen() {
  textLabelRebuildHeader->setText(QStringLiteral("Starting Mirror Imaging"));
  textLabelRebuildTimeRemaining->setText(QStringLiteral("  - Calculating Time Remaining"));
  progressBarRebuild->setValue(0);
  textLabelTotalCompleted->clear();
  textLabelRebuildTimeElapsed->clear();
}

void CopyPage::startFollowing() { started_ = time(nullptr); }

// Picks one text: the calculating placeholder, a flat "Less than 1 Minute" when remaining is under
// 60, or else hours and then minutes. Each part is left out when it is zero and is singular at
// exactly 1. Example: hours 2 and minutes 1 give "... 2 Hours 1 Minute"; the space inside "Hours "
// keeps the minutes apart.
QString CopyPage::getTimeRemaining(const copy_time_left &left) {
  if (left.calculating) return QStringLiteral("  - Calculating Time Remaining");
  QString text = QStringLiteral("  - Time Reamaining... ");
  if (left.remaining < 60) return text + QStringLiteral("Less than 1 Minute");
  if (left.hours > 0) text += QStringLiteral("%1 %2").arg(left.hours).arg(left.hours == 1 ? "Hour " : "Hours ");
  if (left.minutes > 0) text += QStringLiteral("%1 %2").arg(left.minutes).arg(left.minutes == 1 ? "Minute" : "Minutes");
  return text;
}

void CopyPage::showProgress(const unit_state &s, const copy_time_left &left, int percent_setting) {
  textLabelRebuildHeader->setText(
      QStringLiteral("Performing Mirror Imaging from Ch %1 to Ch %2").arg(s.source_channel).arg(s.target_channel));
  // The bar follows the unit's own copy_percent; percent_setting appears only in the text below.
  progressBarRebuild->setValue(s.copy_percent);
  textLabelTotalCompleted->setText(QString::asprintf("%.1f GB Completed out of %.1f GB (%d%% of total capacity)",
                                                     static_cast<double>(sectors_to_gigs(s.sectors_done)),
                                                     static_cast<double>(sectors_to_gigs(s.sectors_total)),
                                                     percent_setting));
  textLabelRebuildTimeRemaining->setText(getTimeRemaining(left));
  // time() counts whole seconds, so the difference is scaled to the milliseconds duration_text
  // takes: 90 seconds since startFollowing becomes 90000.
  constexpr int64_t MS = 1000;
  textLabelRebuildTimeElapsed->setText(QStringLiteral("  - Time Elapsed... ") +
                                       QString::fromStdString(duration_text((time(nullptr) - started_) * MS)));
}

}  // namespace kx7::gui
