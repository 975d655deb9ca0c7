// A button that is only its image: a label showing a pixmap, with the
// pointing-hand cursor, that says clicked() when the left mouse button is
// let go over it.
#pragma once

#include <QLabel>

namespace kx7::inst {

class ImageButton : public QLabel {
  Q_OBJECT
 public:
  ImageButton(QWidget *parent, const char *name, const QString &accessible, const QRect &geometry);

 signals:
  void clicked();

 protected:
  void mouseReleaseEvent(QMouseEvent *event) override;
};

}  // namespace kx7::inst
