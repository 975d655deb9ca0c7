/*
 * Builds the host's Ok-only warning on top of its ask seam.
 */
#include "page-host.h"

namespace kx7::gui {

void PageHost::warn(const QString &caption, const QString &text) {
  ask({QMessageBox::Warning, caption, text, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok});
}
}  // namespace kx7::gui
