#include "page-host.h"

namespace kx7::gui {

void PageHost::warn(const QString &caption, const QString &text) {
  ask({QMessageBox::Warning, caption, text, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok});
}

void PageHost::notAvailableYet(const QString &what) {
  ask({QMessageBox::Information, productName(), what + QStringLiteral(" is not available yet in this version."),
       QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok});
}

}  // namespace kx7::gui
