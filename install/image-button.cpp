#include "image-button.h"

#include <QMouseEvent>

namespace kx7::inst {

ImageButton::ImageButton(QWidget *parent, const char *name, const QString &accessible, const QRect &geometry)
    : QLabel(parent) {
  setObjectName(QString::fromLatin1(name));
  setGeometry(geometry);
  setCursor(Qt::PointingHandCursor);
  setAccessibleName(accessible);
}

void ImageButton::mouseReleaseEvent(QMouseEvent *event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
  QLabel::mouseReleaseEvent(event);
}

}  // namespace kx7::inst
