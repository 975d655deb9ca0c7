// A button that is only its image: a label showing a pixmap, with the
// pointing-hand cursor, that says clicked() when the left mouse button is
// let go over it. It takes the keyboard focus (Tab), draws a focus frame
// then, and is pressed by Enter, Return or Space; screen readers hear a
// button with its accessible name and can press it.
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
  void keyPressEvent(QKeyEvent *event) override;
  void paintEvent(QPaintEvent *event) override;
};

}  // namespace kx7::inst
