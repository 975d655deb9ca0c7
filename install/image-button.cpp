/*
 * Makes a QLabel act as a push button: a left-button release inside the widget, or a non-repeating
 * Enter, Return or Space, emits clicked(), and a dashed frame is painted over the image while it
 * has focus. The first button constructed registers, once per process, an accessibility factory
 * that gives every ImageButton an interface whose press action emits the same clicked().
 */
#include "image-button.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "colours.h"

namespace kx7::inst {

namespace {

// The focus frame's distance from the edge, inside every image's border.
constexpr int FOCUS_INSET = 3;

// What assistive technology sees: a button with the press action.
class AccessibleImageButton : public QAccessibleWidget {
 public:
  explicit AccessibleImageButton(ImageButton *button) : QAccessibleWidget(button, QAccessible::Button) {
    addControllingSignal(QStringLiteral("clicked()"));
  }
  QStringList actionNames() const override { return {pressAction()}; }
  void doAction(const QString &action) override {
    if (action == pressAction()) emit static_cast<ImageButton *>(widget())->clicked();
  }
};

QAccessibleInterface *accessible_image_button(const QString &key, QObject *object) {
  if (key == QLatin1String(ImageButton::staticMetaObject.className()))
    return new AccessibleImageButton(static_cast<ImageButton *>(object));
  return nullptr;
}

void install_accessible_factory() {
  // A function-local static runs the lambda only on the first call, so the factory is installed
  // once however many buttons are made.
  static const bool installed = [] {
    QAccessible::installFactory(accessible_image_button);
    return true;
  }();
  (void)installed;
}

}  // namespace

ImageButton::ImageButton(QWidget *parent, const char *name, const QString &accessible, const QRect &geometry)
    : QLabel(parent) {
  install_accessible_factory();
  setObjectName(QString::fromLatin1(name));
  setGeometry(geometry);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setAccessibleName(accessible);
}

void ImageButton::mouseReleaseEvent(QMouseEvent *event) {
  // A release outside the rect does not click, so dragging off the button cancels the press.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
  QLabel::mouseReleaseEvent(event);
}

void ImageButton::keyPressEvent(QKeyEvent *event) {
  const int key = event->key();
  if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && !event->isAutoRepeat()) {
    emit clicked();
    return;
  }
  QLabel::keyPressEvent(event);
}

void ImageButton::paintEvent(QPaintEvent *event) {
  QLabel::paintEvent(event);
  if (!hasFocus()) return;
  QPainter g(this);
  g.setPen(QPen(gui::NAVY, 1, Qt::DashLine));
  // The right and bottom edges move in one pixel more because drawRect with a one-pixel pen covers
  // width plus one pixels.
  g.drawRect(rect().adjusted(FOCUS_INSET, FOCUS_INSET, -FOCUS_INSET - 1, -FOCUS_INSET - 1));
}

}  // namespace kx7::inst
