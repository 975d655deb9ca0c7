#include "images.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <algorithm>
#include <cstring>
#include <functional>
#include <future>
#include <map>
#include <string>
#include <vector>

#include "app-font.h"

namespace kx7::gui {

namespace {

const QColor NAVY(0, 0, 103);
const QColor SKY(100, 149, 237);

enum class look { off, on, grey };

// The few fonts every image shares: each new size or weight costs a font
// load at start-up.
QFont wordmark_font() { return QFont(app_font_family(), 22, QFont::Bold); }
QFont button_font() { return QFont(app_font_family(), 10, QFont::Bold); }
QFont small_font() { return QFont(app_font_family(), 9); }

// Drawn into images, not pixmaps: the first view's are drawn on a helper
// thread, and a pixmap belongs to the GUI thread. An opaque image has no
// alpha channel, as a pixmap filled with an opaque colour has none.
QImage blank(int w, int h, const QColor &fill = Qt::white) {
  QImage p(w, h, fill.alpha() == 255 ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
  p.fill(fill);
  return p;
}

QImage led(const QColor &colour) {
  QImage p = blank(10, 10, Qt::transparent);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  QRadialGradient shine(3.5, 3.5, 6);
  shine.setColorAt(0, colour.lighter(170));
  shine.setColorAt(1, colour);
  g.setBrush(shine);
  g.setPen(QPen(colour.darker(170), 1));
  g.drawEllipse(QRectF(0.5, 0.5, 9, 9));
  return p;
}

// Each top button's glyph, drawn in a 30 x 30 box.
void draw_glyph(QPainter &g, const char *word, const QColor &ink) {
  g.setPen(QPen(ink, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  g.setBrush(Qt::NoBrush);
  if (std::strcmp(word, "Main") == 0) {  // a house
    g.drawPolyline(QPolygonF({QPointF(3, 15), QPointF(15, 4), QPointF(27, 15)}));
    g.drawRect(QRectF(7, 15, 16, 12));
  } else if (std::strcmp(word, "Save") == 0) {  // a disk
    g.drawRect(QRectF(4, 4, 22, 22));
    g.drawRect(QRectF(9, 4, 12, 8));
    g.drawRect(QRectF(8, 17, 14, 9));
  } else if (std::strcmp(word, "Stop") == 0) {  // a stop square
    g.setBrush(ink);
    g.drawRect(QRectF(6, 6, 18, 18));
  } else {  // two arrows, one drive to the other
    g.drawLine(QPointF(4, 10), QPointF(24, 10));
    g.drawPolyline(QPolygonF({QPointF(19, 5), QPointF(25, 10), QPointF(19, 15)}));
    g.drawLine(QPointF(26, 21), QPointF(6, 21));
    g.drawPolyline(QPolygonF({QPointF(11, 16), QPointF(5, 21), QPointF(11, 26)}));
  }
}

QImage top_button(const char *word, look state) {
  QImage p = blank(58, 81);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  QLinearGradient bg(0, 0, 0, 81);
  const QColor top = state == look::grey ? QColor(225, 225, 225) : QColor(236, 242, 252);
  const QColor bottom = state == look::grey ? QColor(190, 190, 190) : QColor(176, 196, 232);
  bg.setColorAt(0, state == look::on ? top.lighter(104) : top);
  bg.setColorAt(1, state == look::on ? SKY.lighter(130) : bottom);
  g.fillRect(p.rect(), bg);
  const QColor ink = state == look::grey ? QColor(150, 150, 150) : state == look::on ? SKY.darker(130) : NAVY;
  g.save();
  g.translate(14, 10);
  draw_glyph(g, word, ink);
  g.restore();
  g.setFont(button_font());
  g.setPen(ink);
  g.drawText(QRect(0, 50, 58, 22), Qt::AlignCenter, QString::fromLatin1(word));
  g.setPen(QPen(QColor(150, 160, 190), 1));
  g.drawLine(57, 4, 57, 77);
  return p;
}

QImage link(const char *words, look state) {
  QImage p = blank(140, 25, state == look::on ? QColor(226, 234, 250) : QColor(245, 247, 252));
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  g.setPen(state == look::on ? SKY : NAVY);
  g.setBrush(state == look::on ? SKY : NAVY);
  g.drawPolygon(QPolygonF({QPointF(7, 8), QPointF(13, 12.5), QPointF(7, 17)}));
  QFont font = small_font();
  font.setUnderline(state == look::on);
  g.setFont(font);
  g.drawText(QRect(18, 0, 120, 25), Qt::AlignVCenter | Qt::AlignLeft, QString::fromLatin1(words));
  return p;
}


QImage top_logo() {
  QImage p = blank(331, 81);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  QLinearGradient bg(0, 0, 331, 0);
  bg.setColorAt(0, QColor(236, 242, 252));
  bg.setColorAt(1, Qt::white);
  g.fillRect(p.rect(), bg);
  // Two drives side by side: the mirror.
  for (int i = 0; i < 2; ++i) {
    const QRectF drive(16 + i * 34, 22, 26, 36);
    g.setPen(QPen(NAVY, 2));
    g.setBrush(i == 0 ? SKY : QColor(200, 215, 245));
    g.drawRoundedRect(drive, 3, 3);
  }
  g.setFont(wordmark_font());
  g.setPen(NAVY);
  g.drawText(QRect(90, 8, 230, 44), Qt::AlignCenter, QStringLiteral("Mirvox KX7"));
  g.setFont(small_font());
  g.drawText(QRect(90, 50, 230, 20), Qt::AlignCenter, QStringLiteral("RAID-1 Mirroring Controller"));
  return p;
}

QImage frame_logo() {
  QImage p = blank(150, 291);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  QLinearGradient bg(0, 0, 0, 291);
  bg.setColorAt(0, QColor(236, 242, 252));
  bg.setColorAt(1, QColor(200, 215, 245));
  g.fillRect(p.rect(), bg);
  g.setPen(QPen(NAVY, 2));
  g.setBrush(Qt::white);
  g.drawEllipse(QRectF(45, 14, 60, 60));
  g.setFont(wordmark_font());
  g.drawText(QRectF(45, 14, 60, 60), Qt::AlignCenter, QStringLiteral("O"));
  g.setFont(button_font());
  g.drawText(QRect(0, 78, 150, 20), Qt::AlignCenter, QStringLiteral("Orvane"));
  g.setFont(small_font());
  g.drawText(QRect(0, 96, 150, 18), Qt::AlignCenter, QStringLiteral("Mirvox KX7"));
  g.setPen(QPen(QColor(150, 160, 190), 1));
  g.drawLine(149, 0, 149, 291);
  return p;
}

QImage app_icon() {
  QImage p = blank(48, 48, Qt::transparent);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  g.setPen(QPen(NAVY, 2));
  g.setBrush(QColor(236, 242, 252));
  g.drawRoundedRect(QRectF(1, 1, 46, 46), 8, 8);
  g.setBrush(SKY);
  g.drawRoundedRect(QRectF(8, 10, 14, 24), 2, 2);
  g.setBrush(QColor(200, 215, 245));
  g.drawRoundedRect(QRectF(26, 10, 14, 24), 2, 2);
  g.setFont(QFont(app_font_family(), 8, QFont::Bold));
  g.drawText(QRect(0, 34, 48, 13), Qt::AlignCenter, QStringLiteral("KX7"));
  return p;
}

QImage spacer() {
  QImage p = blank(109, 81);
  QPainter g(&p);
  QLinearGradient bg(0, 0, 0, 81);
  bg.setColorAt(0, QColor(236, 242, 252));
  bg.setColorAt(1, QColor(176, 196, 232));
  g.fillRect(p.rect(), bg);
  return p;
}

QImage restore_defaults() {
  QImage p = blank(40, 40, Qt::transparent);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  g.setPen(QPen(NAVY, 3, Qt::SolidLine, Qt::RoundCap));
  g.drawArc(QRectF(7, 7, 26, 26), 60 * 16, 280 * 16);
  g.setBrush(NAVY);
  g.drawPolygon(QPolygonF({QPointF(22, 2), QPointF(30, 8), QPointF(21, 12)}));
  return p;
}

// Each image is drawn the first time it is asked for: those the window
// shows are drawn while it starts, the hover states only if ever used.
std::map<std::string, std::function<QImage()>> &drawers() {
  static std::map<std::string, std::function<QImage()>> d;
  return d;
}

std::map<std::string, QPixmap> &table() {
  static std::map<std::string, QPixmap> images;
  return images;
}

// Images being drawn on the helper thread, and the drawing.
struct Ahead {
  std::vector<std::string> names;
  std::future<std::vector<QImage>> drawn;
};

Ahead &ahead() {
  static Ahead a;
  return a;
}

bool drawing_ahead(const std::string &name) {
  const Ahead &a = ahead();
  return a.drawn.valid() && std::find(a.names.begin(), a.names.end(), name) != a.names.end();
}

}  // namespace

void build_images() {
  auto &d = drawers();
  if (!d.empty()) return;
  d["GreenLed.gif"] = [] { return led(QColor(0, 190, 0)); };
  d["GreyLed.gif"] = [] { return led(QColor(150, 150, 150)); };
  d["OrangeLed.gif"] = [] { return led(QColor(255, 150, 0)); };
  d["RedLed.gif"] = [] { return led(QColor(220, 0, 0)); };
  d["WhiteLed.gif"] = [] { return led(QColor(250, 250, 250)); };
  for (const char *word : {"Main", "Save", "Stop", "Sync"}) {
    const std::string w(word);
    d[w + "Off.gif"] = [word] { return top_button(word, look::off); };
    d[w + "On.gif"] = [word] { return top_button(word, look::on); };
    d[w + "Grey.gif"] = [word] { return top_button(word, look::grey); };
  }
  const std::pair<const char *, const char *> links[] = {
      {"UserGuide", "User Guide"},
      {"WebOrvaneAbout", "About Orvane"},
      {"WebOrvaneOtherProd", "Other Products"},
      {"WebMainOrvane", "Orvane Home Page"},
  };
  for (const auto &[name, words] : links) {
    const char *text = words;
    d[std::string(name) + "Off.gif"] = [text] { return link(text, look::off); };
    d[std::string(name) + "On.gif"] = [text] { return link(text, look::on); };
  }
  d["kx7.gif"] = app_icon;
  d["Mirvox_KX7_Logo-9.24.05.gif"] = top_logo;
  d["Orvane-MirvoxKX7FrameLogo-9.29.05.gif"] = frame_logo;
  d["RestoreDefaultsOn.gif"] = restore_defaults;
  d["topnav_rightspacer.bmp"] = spacer;
}

void draw_ahead(std::initializer_list<const char *> names) {
  Ahead &a = ahead();
  if (a.drawn.valid()) return;
  std::vector<std::function<QImage()>> work;
  a.names.clear();
  for (const char *name : names) {
    const auto drawer = drawers().find(name);
    if (drawer == drawers().end() || table().count(name) != 0) continue;
    a.names.emplace_back(name);
    work.push_back(drawer->second);
  }
  if (work.empty()) return;
  a.drawn = std::async(std::launch::async, [work = std::move(work)] {
    std::vector<QImage> out;
    for (const auto &draw : work) out.push_back(draw());
    return out;
  });
}

void wait_for_images() {
  Ahead &a = ahead();
  if (!a.drawn.valid()) return;
  std::vector<QImage> drawn = a.drawn.get();
  for (size_t i = 0; i < drawn.size(); ++i) table().emplace(a.names[i], QPixmap::fromImage(std::move(drawn[i])));
  a.names.clear();
}

const QPixmap &image(const char *name) {
  static const QPixmap none;
  auto &t = table();
  if (drawing_ahead(name)) wait_for_images();
  if (const auto it = t.find(name); it != t.end()) return it->second;
  const auto drawer = drawers().find(name);
  if (drawer == drawers().end()) return none;
  return t.emplace(name, QPixmap::fromImage(drawer->second())).first->second;
}

}  // namespace kx7::gui
