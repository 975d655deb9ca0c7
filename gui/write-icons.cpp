// Writes KX7App's icon, as the window draws it, into the icon theme's
// layout for the desktop entry: DIR/hicolor/NxN/apps/kx7app.png for each
// size. Run at build time, offscreen.
#include <QGuiApplication>
#include <QDir>
#include <QImage>
#include <cstdio>

#include "images.h"

namespace {

constexpr const char *ICON_IMAGE = "kx7.gif";  // the window's own icon, drawn 48 pixels wide
constexpr qreal ICON_DRAWN_SIZE = 48;
constexpr qreal SMALL_DRAWN_SCALE = 4;
constexpr int SIZES[] = {16, 22, 24, 32, 48, 64, 128, 256};

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s DIR NAME\n", argv[0]);
    return 2;
  }
  QGuiApplication app(argc, argv);
  kx7::gui::build_images();
  for (const int size : SIZES) {
    // Drawn at its size where that is the drawing's or larger; smaller ones
    // are drawn larger and scaled down (a painter does not draw below 1:1).
    const qreal scale = size / ICON_DRAWN_SIZE;
    QImage icon = kx7::gui::draw_image(ICON_IMAGE, scale >= 1 ? scale : SMALL_DRAWN_SCALE);
    icon.setDevicePixelRatio(1);
    if (icon.width() != size) icon = icon.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    const QString dir = QStringLiteral("%1/hicolor/%2x%2/apps").arg(QString::fromLocal8Bit(argv[1])).arg(size);
    const QString file = dir + QLatin1Char('/') + QString::fromLocal8Bit(argv[2]) + QStringLiteral(".png");
    if (icon.width() != size || icon.height() != size || !QDir().mkpath(dir) || !icon.save(file, "PNG")) {
      std::fprintf(stderr, "cannot write the %dx%d icon %s\n", size, size, qPrintable(file));
      return 1;
    }
  }
  return 0;
}
