#include "firmware-page.h"

#include <QLabel>
#include <QProgressBar>

#include "form.h"

namespace kx7::gui {

FirmwarePage::FirmwarePage(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("WStackPage_6"));
  txtLblFirmUpHeader =
      title(this, "txtLblFirmUpHeader", QStringLiteral("Firmware Upgrade"), QRect(20, 14, 480, 24));
  progressBarFirmUpgr = progress_bar(this, "progressBarFirmUpgr", QRect(20, 80, 480, 24),
                                     QStringLiteral("Firmware upgrade progress"));
  txtLblFirmUpMsg = placed(new QLabel(this), "txtLblFirmUpMsg", QRect(20, 120, 480, 44));
  txtLblFirmUpMsg->setWordWrap(true);
}

}  // namespace kx7::gui
