/*
 * Makes image buttons out of QListWidget: a frameless list with no scroll bars and no selection,
 * holding one item sized to the whole widget, so a click anywhere on it emits itemClicked for that
 * item. A PressKeys filter, owned by the button, emits the same signal for Enter, Return or Space,
 * so callers connect one handler for mouse and keyboard. show_widget_image then paints the chosen
 * image as the widget's background.
 */
#include "image-button.h"

#include <QEvent>
#include <QKeyEvent>
#include <QListWidget>

#include "form.h"
#include "images.h"

namespace kx7::gui {

namespace {

// Enter or Space on a focused button presses it, as a click on its item does.
class PressKeys final : public QObject {
 public:
  // The button is the filter's parent, so the filter is deleted with it.
  explicit PressKeys(QListWidget *button) : QObject(button) { button->installEventFilter(this); }

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    auto *box = qobject_cast<QListWidget *>(watched);
    // It acts only while the list holds exactly one item, so item(0) exists. Any other key goes on
    // to the list.
    if (box != nullptr && event->type() == QEvent::KeyPress && box->count() == 1) {
      const int key = static_cast<QKeyEvent *>(event)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
        emit box->itemClicked(box->item(0));
        // Returning true consumes the key, so the list does not also act on it.
        return true;
      }
    }
    return QObject::eventFilter(watched, event);
  }
};

}  // namespace

QListWidget *image_button(QWidget *parent, const char *name, const char *accessible, const QRect &geometry) {
  auto *button = named(new QListWidget(parent), name);
  button->setGeometry(geometry);
  button->setFrameShape(QFrame::NoFrame);
  button->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  button->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Without selection, a click never draws a highlight over the image.
  button->setSelectionMode(QAbstractItemView::NoSelection);
  button->setCursor(Qt::PointingHandCursor);
  // One item covering the whole button: a click anywhere on the image hits it.
  auto *item = new QListWidgetItem(button);
  item->setSizeHint(geometry.size());
  item->setData(Qt::AccessibleTextRole, QString::fromLatin1(accessible));
  button->setAccessibleName(QString::fromLatin1(accessible));
  new PressKeys(button);
  return button;
}

void show_widget_image(QWidget *w, const char *image_name, bool enabled) {
  QPalette pal = w->palette();
  const QBrush brush(image(image_name));
  pal.setBrush(QPalette::Base, brush);
  // Both Base and Window are set, so the image shows whichever role the list and its viewport
  // paint with.
  pal.setBrush(QPalette::Window, brush);
  w->setPalette(pal);
  w->setAutoFillBackground(true);
  w->setProperty("kx7image", QString::fromLatin1(image_name));
  // A disabled button still shows its image but takes no clicks.
  w->setEnabled(enabled);
  w->show();
}

}  // namespace kx7::gui
