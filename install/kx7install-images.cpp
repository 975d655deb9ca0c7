/*
 * Draws the graphical installer's images in code with QPainter and hands them out by file name. A
 * table gives each name its size and kind of picture, and for buttons their text and whether they
 * are pressed. draw picks one painter function by kind. install_image draws an image the first
 * time its name is asked for, keeps the QImage in a static map, and converts it to a fresh pixmap
 * on every call. The count and index functions let callers walk the table in order.
 */
#include "kx7install-images.h"

#include <QFont>
#include <QLinearGradient>
#include <QImage>
#include <QPainter>
#include <cstring>
#include <map>
#include <string>

#include "app-font.h"
#include "colours.h"

namespace kx7::inst {

namespace {

using gui::NAVY;
using gui::PALE;
using gui::SKY;
// The installer's own: the pale end of its gradients and dots.
constexpr QColor MIST(200, 215, 245);

// Each value selects one drawing function in draw; filler and dots both use draw_dots, with one
// row and three rows.
enum class kind { banner, side, action, filler, dots, link };

struct ImageSpec {
  const char *name;
  int width, height;
  kind what;
  // nullptr for the side, filler and dots kinds, whose painters never read it.
  const char *words;  // a button's text
  bool on;            // drawn as pressed
};

// Every image at the size of its widget in the window.
constexpr ImageSpec IMAGES[] = {
    {"Top.gif", 514, 58, kind::banner, "Mirvox KX7 Installation", false},
    {"Left.gif", 125, 258, kind::side, nullptr, false},
    {"Right.gif", 106, 258, kind::side, nullptr, false},
    {"InstallOff.gif", 283, 90, kind::action, "Install Mirvox KX7", false},
    {"InstallOn.gif", 283, 90, kind::action, "Install Mirvox KX7", true},
    {"ViewGuideOff.gif", 283, 42, kind::link, "View the User Guide", false},
    {"ViewGuideOn.gif", 283, 42, kind::link, "View the User Guide", true},
    {"DotFiller.gif", 283, 40, kind::filler, nullptr, false},
    {"DotsFiller.gif", 283, 86, kind::dots, nullptr, false},
    {"ContactUsOff.gif", 103, 44, kind::link, "Contact Us", false},
    {"ContactUsOn.gif", 103, 44, kind::link, "Contact Us", true},
    {"OtherProdsOff.gif", 143, 44, kind::link, "Other Products", false},
    {"OtherProdsOn.gif", 143, 44, kind::link, "Other Products", true},
    {"RegisterOff.gif", 162, 44, kind::link, "Register", false},
    {"RegisterOn.gif", 162, 44, kind::link, "Register", true},
    {"ExitOff.gif", 106, 44, kind::link, "Exit", false},
    {"ExitOn.gif", 106, 44, kind::link, "Exit", true},
};
// 17 for the table as shown; install_image_name bounds its index by this.
constexpr int IMAGE_COUNT = sizeof IMAGES / sizeof IMAGES[0];

QFont font(int points, bool bold) { return QFont(gui::app_font_family(), points, bold ? QFont::Bold : QFont::Normal); }

void fill_vertical(QPainter &g, const QRect &area, const QColor &top, const QColor &bottom) {
  // The gradient runs along y only (x stays 0), so each row of area is one colour, from top at
  // area.top() to bottom at area.bottom().
  QLinearGradient bg(0, area.top(), 0, area.bottom());
  bg.setColorAt(0, top);
  bg.setColorAt(1, bottom);
  g.fillRect(area, bg);
}

// Two drives side by side, the mirror, at x, y.
void draw_drives(QPainter &g, qreal x, qreal y, qreal scale) {
  g.setPen(QPen(NAVY, 2));
  for (int i = 0; i < 2; ++i) {
    g.setBrush(i == 0 ? SKY : MIST);
    // The second drive starts 17*scale to the right and each is 13*scale wide, so the pair spans
    // 30*scale with a 4*scale gap.
    g.drawRoundedRect(QRectF(x + i * 17 * scale, y, 13 * scale, 18 * scale), 2, 2);
  }
}

void draw_banner(QPainter &g, const ImageSpec &s) {
  QLinearGradient bg(0, 0, s.width, 0);
  bg.setColorAt(0, NAVY);
  bg.setColorAt(1, SKY);
  g.fillRect(0, 0, s.width, s.height, bg);
  g.setFont(font(20, true));
  g.setPen(Qt::white);
  // The text starts at x 70, just past the 44-wide circle drawn at x 14 to 58.
  g.drawText(QRect(70, 0, s.width - 80, s.height), Qt::AlignVCenter | Qt::AlignLeft, QString::fromLatin1(s.words));
  g.setBrush(Qt::white);
  g.drawEllipse(QRectF(14, 7, 44, 44));
  g.setPen(NAVY);
  g.drawText(QRectF(14, 7, 44, 44), Qt::AlignCenter, QStringLiteral("O"));
}

void draw_side(QPainter &g, const ImageSpec &s) {
  fill_vertical(g, QRect(0, 0, s.width, s.height), PALE, MIST);
  // Subtracting 15 centres the 30-wide pair drawn at scale 1: for the 125-wide Left.gif, x = 47.5,
  // so the pair spans 47.5 to 77.5 around the middle at 62.5.
  draw_drives(g, s.width / 2.0 - 15, 30, 1.0);
}

void draw_action(QPainter &g, const ImageSpec &s) {
  // A pressed button's gradient shifts one shade deeper: MIST to SKY instead of PALE to MIST.
  fill_vertical(g, QRect(0, 0, s.width, s.height), s.on ? MIST : PALE, s.on ? SKY : MIST);
  g.setPen(QPen(NAVY, 2));
  g.setBrush(Qt::NoBrush);
  g.drawRoundedRect(QRectF(6, 6, s.width - 12, s.height - 12), 8, 8);
  // At scale 2 the pair is 36 tall, so height/2 - 18 centres it: 27 to 63 in the 90-high button.
  draw_drives(g, 22, s.height / 2.0 - 18, 2.0);
  g.setFont(font(14, true));
  g.drawText(QRect(80, 0, s.width - 90, s.height), Qt::AlignCenter, QString::fromLatin1(s.words));
}

void draw_link(QPainter &g, const ImageSpec &s) {
  g.fillRect(0, 0, s.width, s.height, s.on ? MIST : PALE);
  g.setPen(QPen(QColor(150, 160, 190), 1));
  // The half-pixel offset puts the 1-pixel antialiased border on whole pixels along the image's
  // edge.
  g.drawRect(QRectF(0.5, 0.5, s.width - 1, s.height - 1));
  QFont f = font(10, true);
  f.setUnderline(s.on);
  g.setFont(f);
  g.setPen(s.on ? SKY.darker(130) : NAVY);
  g.drawText(QRect(0, 0, s.width, s.height), Qt::AlignCenter, QString::fromLatin1(s.words));
}

void draw_dots(QPainter &g, const ImageSpec &s, int rows) {
  g.fillRect(0, 0, s.width, s.height, Qt::white);
  g.setPen(Qt::NoPen);
  g.setBrush(MIST);
  // The rows are spread evenly. DotsFiller.gif is 86 high with 3 rows, so step is 21 and the rows
  // fall at y 21, 42 and 63. Dots run every 12 px from x 12 while x < width - 8, so for 283 wide
  // the last is at 264.
  const int step = s.height / (rows + 1);
  for (int row = 1; row <= rows; ++row)
    for (int x = 12; x < s.width - 8; x += 12) g.drawEllipse(QPointF(x, row * step), 2, 2);
}

// Kept as images: a pixmap must not outlive the application object.
QImage draw(const ImageSpec &s) {
  QImage p(s.width, s.height, QImage::Format_RGB32);
  // Format_RGB32 has no alpha, so the image is filled white first and anything a painter leaves
  // untouched stays white.
  p.fill(Qt::white);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  switch (s.what) {
    case kind::banner:
      draw_banner(g, s);
      break;
    case kind::side:
      draw_side(g, s);
      break;
    case kind::action:
      draw_action(g, s);
      break;
    case kind::link:
      draw_link(g, s);
      break;
    case kind::filler:
      draw_dots(g, s, 1);
      break;
    case kind::dots:
      draw_dots(g, s, 3);
      break;
  }
  return p;
}

}  // namespace

QPixmap install_image(const char *name) {
  // Only names found in IMAGES reach the map, so each of them is drawn at most once in the
  // process.
  static std::map<std::string, QImage> drawn;
  for (const ImageSpec &s : IMAGES) {
    if (std::strcmp(s.name, name) != 0) continue;
    auto found = drawn.find(s.name);
    if (found == drawn.end()) found = drawn.emplace(s.name, draw(s)).first;
    // A new pixmap is made from the cached image on every call.
    return QPixmap::fromImage(found->second);
  }
  // A name not in IMAGES gives a null pixmap; nothing is drawn or cached for it.
  return QPixmap();
}

int install_image_count() { return IMAGE_COUNT; }
// nullptr for any index outside 0 to IMAGE_COUNT - 1.
const char *install_image_name(int index) { return index >= 0 && index < IMAGE_COUNT ? IMAGES[index].name : nullptr; }

}  // namespace kx7::inst
