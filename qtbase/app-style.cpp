/*
 * Wraps the platform style in a QProxyStyle that answers the toolbar overflow icon with a pixmap
 * painted in code and passes every other icon request on.
 */
#include "app-style.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QProxyStyle>

namespace kx7::gui {

namespace {

// Two chevrons pointing right, as the overflow button usually shows.
QIcon overflow_icon() {
  QPixmap p(16, 16);
  p.fill(Qt::transparent);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  g.setPen(QPen(QColor(60, 60, 60), 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  // The two chevrons are 5 pixels apart, from x 3.5 to 7.5 and from 8.5 to 12.5, each spanning y 4
  // to 12 inside the 16-pixel pixmap.
  for (const qreal x : {3.5, 8.5}) g.drawPolyline(QPolygonF({QPointF(x, 4), QPointF(x + 4, 8), QPointF(x, 12)}));
  return QIcon(p);
}

class AppStyle : public QProxyStyle {
 public:
  QIcon standardIcon(StandardPixmap which, const QStyleOption *option, const QWidget *widget) const override {
    if (which == SP_ToolBarHorizontalExtensionButton) return overflow_icon();
    return QProxyStyle::standardIcon(which, option, widget);
  }
};

}  // namespace

QStyle *make_app_style() { return new AppStyle; }

}  // namespace kx7::gui
