// The window's image buttons: a one-item list box whose background image
// shows its state, pressed by a click on its item or by Enter or Space.
#pragma once

#include <QRect>

class QListWidget;
class QWidget;

namespace kx7::gui {

// Named, at its place, with its accessible name; its image comes later
// (show_widget_image), when the view picks the button's state.
QListWidget *image_button(QWidget *parent, const char *name, const char *accessible, const QRect &geometry);

// The named collection image as the widget's background; the widget is
// enabled or not, and shown.
void show_widget_image(QWidget *w, const char *image_name, bool enabled);

}  // namespace kx7::gui
