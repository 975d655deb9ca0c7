// KX7App's widget style: the platform's own, but for an icon it would read
// from an image file while the window is being built.
#pragma once

class QStyle;

namespace kx7::gui {

// Qt loads every image format plugin it has, with their libraries, before
// it reads its first PNG; the menu bar reads one as it is made, the icon of
// its overflow button. That icon is drawn instead, which takes a millisecond
// or more off each start. For QApplication::setStyle, which takes it over.
QStyle *make_app_style();

}  // namespace kx7::gui
