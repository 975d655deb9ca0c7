#include "app-setup.h"

#include <QApplication>
#include <QFont>

#include "app-font.h"
#include "app-style.h"

namespace kx7::gui {

void set_up_application_look() {
  // A start-up box may come before the family match is done; a window
  // switches to the matched family before it builds its widgets.
  QApplication::setFont(QFont(QString::fromLatin1(APP_FONT_FAMILY), APP_FONT_POINTS));
  QApplication::setStyle(make_app_style());
}

}  // namespace kx7::gui
