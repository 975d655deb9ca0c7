/*
 * Builds the firmware page's four widgets at fixed places: a bold title, a progress bar from 0 to
 * 100, a line of times and a word-wrapped message label. resetFirmwareUpgradeScreen puts all four
 * back to their empty state, and each other method sets just one widget.
 */
#include "firmware-page.h"

#include <QLabel>
#include <QProgressBar>
#include <algorithm>

#include "base/clock.h"
#include "form.h"

namespace kx7::gui {

FirmwarePage::FirmwarePage(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("WStackPage_6"));
  txtLblFirmUpHeader =
      title(this, "txtLblFirmUpHeader", QStringLiteral("Firmware Upgrade"), QRect(20, 14, 480, 24));
  progressBarFirmUpgr = progress_bar(this, "progressBarFirmUpgr", QRect(20, 80, 480, 24),
                                     QStringLiteral("Firmware upgrade progress"));
  // The message label is 66 pixels high and aligned to the top, so a long message wraps downward
  // over several lines instead of being centred.
  txtLblFirmUpMsg = placed(new QLabel(this), "txtLblFirmUpMsg", QRect(20, 120, 480, 66));
  txtLblFirmUpMsg->setWordWrap(true);
  txtLblFirmUpMsg->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  txtLblFirmUpTime = placed(new QLabel(this), "txtLblFirmUpTime", QRect(20, 50, 480, 22));
}

void FirmwarePage::resetFirmwareUpgradeScreen() {
  txtLblFirmUpHeader->setText(QStringLiteral("Firmware Upgrade"));
  txtLblFirmUpMsg->clear();
  txtLblFirmUpTime->clear();
  progressBarFirmUpgr->setValue(0);
}

void FirmwarePage::updateFirmwareUpdateScreen(int64_t total, int64_t done) {
  constexpr int64_t WHOLE = 100;
  // The bar shows done as a share of total. With total 2000 and done 500, the share is 500 * 100 /
  // 2000 = 25. Multiplying before dividing keeps integer division from rounding small shares to 0.
  // The clamp holds a done above total at 100 and a negative done at 0. A total of 0 or less shows
  // 0 and never divides.
  progressBarFirmUpgr->setValue(total > 0 ? static_cast<int>(std::clamp<int64_t>(done * WHOLE / total, 0, WHOLE)) : 0);
}

void FirmwarePage::showTimes(int64_t elapsed_ms, int64_t remaining_ms) {
  // A negative estimate reads "calculating" instead of a duration.
  const QString remaining =
      remaining_ms < 0 ? QStringLiteral("calculating") : QString::fromStdString(duration_text(remaining_ms));
  txtLblFirmUpTime->setText(QStringLiteral("Time elapsed: ") + QString::fromStdString(duration_text(elapsed_ms)) +
                            QStringLiteral("   Time remaining: ") + remaining);
}

void FirmwarePage::showMessage(const QString &text) { txtLblFirmUpMsg->setText(text); }

}  // namespace kx7::gui
