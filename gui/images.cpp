/*
 * Draws every image the window uses with QPainter instead of loading files, and keeps each one
 * after it is drawn. build_images records one drawer per image name along with the screens' device
 * pixel ratio. image() returns a cached pixmap, drawing it on first request. draw_ahead can start
 * one batch of drawers on a helper thread through std::async. image() waits for that batch only
 * when asked for a name in it, and wait_for_images moves the batch into the cache as pixmaps.
 * draw_image draws at any ratio and bypasses the cache. build_images has to run first: until it
 * does, every name is unknown.
 */
#include "images.h"

#include <QGuiApplication>
#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>
#include <algorithm>
#include <cstring>
#include <functional>
#include <future>
#include <map>
#include <string>
#include <vector>

#include "app-font.h"
#include "colours.h"

namespace kx7::gui {

namespace {

enum class look { off, on, grey };

// The few fonts every image shares: each new size or weight costs a font
// load at start-up.
QFont wordmark_font() { return QFont(app_font_family(), 22, QFont::Bold); }
QFont button_font() { return QFont(app_font_family(), 10, QFont::Bold); }
QFont small_font() { return QFont(app_font_family(), 9); }

// Drawn into images, not pixmaps: the first view's are drawn on a helper
// thread, and a pixmap belongs to the GUI thread. An opaque image has no
// alpha channel, as a pixmap filled with an opaque colour has none. The
// image holds dpr device pixels per pixel of its size, and is painted in
// the size's coordinates.
QImage blank(int w, int h, qreal dpr, const QColor &fill = Qt::white) {
  // Device size is rounded up: a width of 58 at a ratio of 1.25 gives 72.5, which becomes 73
  // pixels. An opaque fill picks RGB32, and any translucent fill picks premultiplied ARGB.
  QImage p(qCeil(w * dpr), qCeil(h * dpr),
           fill.alpha() == 255 ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
  p.setDevicePixelRatio(dpr);
  // A new QImage's memory is not initialised, so the fill, even a transparent one, is what clears
  // it.
  p.fill(fill);
  return p;
}

// A light in its bezel: a dark ring, a lens lit from within (brightest at
// its heart) or dark when off, and the glint of the room's light on it.
QImage led(const QColor &colour, bool lit, qreal dpr) {
  QImage p = blank(10, 10, dpr, Qt::transparent);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  g.setPen(Qt::NoPen);
  QLinearGradient bezel(0, 0, 0, 10);
  bezel.setColorAt(0, QColor(72, 74, 80));
  bezel.setColorAt(1, QColor(196, 198, 204));
  g.setBrush(bezel);
  g.drawEllipse(QRectF(0, 0, 10, 10));
  // The gradient is centred at (5, 5) with its focal point at (4.4, 4.2), so the lens's brightest
  // spot sits a little up and to the left.
  QRadialGradient lens(QPointF(5, 5), 4.2, QPointF(4.4, 4.2));
  // A lit lens runs from 185% lighter to 150% darker. An unlit lens stays dimmer at every stop.
  lens.setColorAt(0, lit ? colour.lighter(185) : colour.lighter(110));
  lens.setColorAt(0.55, lit ? colour : colour.darker(130));
  lens.setColorAt(1, colour.darker(lit ? 150 : 190));
  g.setBrush(lens);
  g.drawEllipse(QRectF(1, 1, 8, 8));
  // The glint is more opaque on a lit lens (alpha 210) than on a dark one (110).
  g.setBrush(QColor(255, 255, 255, lit ? 210 : 110));
  g.drawEllipse(QRectF(2.7, 2.1, 2.6, 1.7));
  return p;
}

// Each top button's glyph, drawn in a 30 x 30 box.
void draw_glyph(QPainter &g, const char *word, const QColor &ink) {
  g.setPen(QPen(ink, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  g.setBrush(Qt::NoBrush);
  // Words are matched with strcmp. Any word other than these three, "Sync" among them, falls
  // through to the arrows.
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

QImage top_button(const char *word, look state, qreal dpr) {
  QImage p = blank(58, 81, dpr);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  QLinearGradient bg(0, 0, 0, 81);
  const QColor top = state == look::grey ? QColor(225, 225, 225) : PALE;
  const QColor bottom = state == look::grey ? QColor(190, 190, 190) : QColor(176, 196, 232);
  // The on look lightens the top colour by 4% and ends in a lightened SKY instead of the bottom
  // colour.
  bg.setColorAt(0, state == look::on ? top.lighter(104) : top);
  bg.setColorAt(1, state == look::on ? SKY.lighter(130) : bottom);
  g.fillRect(QRectF(0, 0, 58, 81), bg);
  const QColor ink = state == look::grey ? QColor(150, 150, 150) : state == look::on ? SKY.darker(130) : NAVY;
  g.save();
  // Shifting by 14 centres the 30-pixel glyph box in the 58-pixel width (14 + 30 + 14); the word
  // goes below it, at 50.
  g.translate(14, 10);
  draw_glyph(g, word, ink);
  g.restore();
  g.setFont(button_font());
  g.setPen(ink);
  g.drawText(QRect(0, 50, 58, 22), Qt::AlignCenter, QString::fromLatin1(word));
  g.setPen(QPen(QColor(150, 160, 190), 1));
  // A 1-pixel line at x 57.5 covers exactly the last pixel column instead of blurring across two.
  g.drawLine(QPointF(57.5, 4), QPointF(57.5, 77));
  return p;
}

QImage link(const char *words, look state, qreal dpr) {
  QImage p = blank(140, 25, dpr, state == look::on ? QColor(226, 234, 250) : QColor(245, 247, 252));
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  g.setPen(state == look::on ? SKY.darker(140) : NAVY);
  g.setBrush(state == look::on ? SKY.darker(140) : NAVY);
  g.drawPolygon(QPolygonF({QPointF(7, 8), QPointF(13, 12.5), QPointF(7, 17)}));
  QFont font = small_font();
  // Only the on look underlines its words.
  font.setUnderline(state == look::on);
  g.setFont(font);
  g.drawText(QRect(18, 0, 120, 25), Qt::AlignVCenter | Qt::AlignLeft, QString::fromLatin1(words));
  return p;
}

// A drive in its bay, seen from the front: the carrier's brushed face,
// its vent slots, the latch handle and the activity light.
void drive_bay(QPainter &g, const QRectF &r, const QColor &activity) {
  g.setPen(QPen(QColor(58, 62, 78), 1));
  QLinearGradient face(r.topLeft(), r.bottomLeft());
  face.setColorAt(0, QColor(230, 233, 240));
  face.setColorAt(0.45, QColor(200, 205, 216));
  face.setColorAt(1, QColor(160, 166, 182));
  g.setBrush(face);
  g.drawRoundedRect(r, 2.5, 2.5);
  // Vent slots stop 22% of the face's height short of its top and of its bottom.
  const qreal inset = r.height() * 0.22;
  g.setPen(QPen(QColor(88, 94, 112), 1.1, Qt::SolidLine, Qt::RoundCap));
  // One vent for every 14 pixels of width, with at least 2: a width of 66 gives 4 vents, a width
  // of 36 gives 2.
  const int vents = std::max(2, static_cast<int>(r.width() / 14));
  for (int i = 0; i < vents; ++i) {
    const qreal x = r.left() + 4 + i * 3.2;
    g.drawLine(QPointF(x, r.top() + inset), QPointF(x, r.bottom() - inset));
  }
  // The handle begins 4 pixels after the last vent and ends 12 before the right edge. For the bay
  // at x 12 with width 66, it runs from 32.8 to 66.
  const qreal handle_left = r.left() + 8 + vents * 3.2;
  g.setPen(QPen(QColor(66, 72, 90), 0.8));
  g.setBrush(QColor(124, 132, 152));
  g.drawRoundedRect(QRectF(handle_left, r.center().y() - r.height() * 0.13, r.right() - 12 - handle_left,
                           r.height() * 0.26),
                    1.5, 1.5);
  // The light is 5 pixels across on a 22-pixel face and 40% of the height on a shorter one: 4.4 on
  // a face 11 high.
  const qreal d = std::min(5.0, r.height() * 0.4);
  const QRectF light(r.right() - 4 - d, r.center().y() - d / 2, d, d);
  QRadialGradient glow(light.center(), d / 2, light.center() - QPointF(d / 6, d / 6));
  glow.setColorAt(0, activity.lighter(170));
  glow.setColorAt(1, activity.darker(130));
  g.setPen(QPen(activity.darker(200), 0.6));
  g.setBrush(glow);
  g.drawEllipse(light);
}

// Two arrows round between the two bays: the mirror.
void mirror_arrows(QPainter &g, const QRectF &r) {
  g.setPen(QPen(SKY.darker(150), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  g.setBrush(Qt::NoBrush);
  QPainterPath down;
  down.moveTo(r.left(), r.top());
  // The curve leaves the top-left corner, bulges to the right edge and comes back to the
  // bottom-left corner, where the chevron drawn next points left.
  down.cubicTo(r.right(), r.top(), r.right(), r.bottom(), r.left(), r.bottom());
  g.drawPath(down);
  g.drawPolyline(QPolygonF({QPointF(r.left() + 4, r.bottom() - 4), QPointF(r.left(), r.bottom()),
                            QPointF(r.left() + 4, r.bottom() + 4)}));
}

QImage top_logo(qreal dpr) {
  QImage p = blank(331, 81, dpr);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  QLinearGradient bg(0, 0, 331, 0);
  bg.setColorAt(0, PALE);
  bg.setColorAt(1, Qt::white);
  g.fillRect(QRectF(0, 0, 331, 81), bg);
  drive_bay(g, QRectF(12, 14, 66, 22), QColor(40, 200, 60));
  drive_bay(g, QRectF(12, 45, 66, 22), QColor(40, 200, 60));
  // The bays' middles are at y 25 and 56, so this curve joins them in the gap to the bays' right,
  // at x 82 to 92.
  mirror_arrows(g, QRectF(82, 25, 10, 31));
  g.setFont(wordmark_font());
  g.setPen(NAVY);
  g.drawText(QRect(98, 8, 226, 44), Qt::AlignCenter, QStringLiteral("Mirvox KX7"));
  g.setFont(small_font());
  g.drawText(QRect(98, 50, 226, 20), Qt::AlignCenter, QStringLiteral("RAID-1 Mirroring Controller"));
  return p;
}

// A drive's platter from above, tilted: tracks, the spindle and the head's
// arm.
void platter(QPainter &g, const QRectF &r) {
  QRadialGradient metal(r.center(), r.width() / 2, r.center() - QPointF(r.width() / 6, r.height() / 3));
  metal.setColorAt(0, QColor(250, 251, 253));
  metal.setColorAt(0.7, QColor(200, 208, 224));
  metal.setColorAt(1, QColor(150, 160, 186));
  g.setPen(QPen(NAVY, 1.6));
  g.setBrush(metal);
  g.drawEllipse(r);
  g.setBrush(Qt::NoBrush);
  g.setPen(QPen(QColor(130, 142, 172), 0.7));
  // Two track rings, at 72% and 46% of the platter's size.
  for (const qreal k : {0.72, 0.46}) {
    const QSizeF size(r.width() * k, r.height() * k);
    g.drawEllipse(QRectF(r.center() - QPointF(size.width() / 2, size.height() / 2), size));
  }
  g.setPen(QPen(NAVY, 1));
  g.setBrush(NAVY);
  g.drawEllipse(r.center(), r.width() * 0.07, r.height() * 0.07);
  // The arm pivots near the top-right corner and reaches to just right of the spindle.
  const QPointF pivot(r.right() - 2, r.top() + 3);
  g.setPen(QPen(NAVY, 2.4, Qt::SolidLine, Qt::RoundCap));
  g.drawLine(pivot, r.center() + QPointF(r.width() * 0.16, -r.height() * 0.05));
  g.setBrush(SKY);
  g.setPen(QPen(NAVY, 1));
  g.drawEllipse(pivot, 3, 3);
}

// The maker's mark: a platter over its own reflection, the mirror between.
QImage frame_logo(qreal dpr) {
  QImage p = blank(150, 291, dpr);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  QLinearGradient bg(0, 0, 0, 291);
  bg.setColorAt(0, PALE);
  bg.setColorAt(1, QColor(200, 215, 245));
  g.fillRect(QRectF(0, 0, 150, 291), bg);
  const QRectF disc(40, 10, 70, 28);
  const qreal mirror_y = 43;
  platter(g, disc);
  g.save();
  g.setOpacity(0.3);
  // Shifting down by 86 and flipping maps y to 86 - y, which mirrors about y 43: the disc at y 10
  // to 38 reappears at 48 to 76, 30% opaque.
  g.translate(0, 2 * mirror_y);
  g.scale(1, -1);
  platter(g, disc);
  g.restore();
  g.setPen(QPen(SKY.darker(130), 1.2));
  g.drawLine(QPointF(30, mirror_y), QPointF(120, mirror_y));
  g.setPen(NAVY);
  g.setFont(button_font());
  g.drawText(QRect(0, 76, 150, 20), Qt::AlignCenter, QStringLiteral("Orvane"));
  g.setFont(small_font());
  g.drawText(QRect(0, 94, 150, 18), Qt::AlignCenter, QStringLiteral("Mirvox KX7"));
  g.setPen(QPen(QColor(150, 160, 190), 1));
  // A 1-pixel right border on the last column, placed at 149.5 as the top buttons' border is.
  g.drawLine(QPointF(149.5, 0), QPointF(149.5, 291));
  return p;
}

QImage app_icon(qreal dpr) {
  // A transparent start leaves the corners outside the rounded square see-through.
  QImage p = blank(48, 48, dpr, Qt::transparent);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  g.setPen(QPen(NAVY, 2));
  QLinearGradient bg(0, 0, 0, 48);
  bg.setColorAt(0, QColor(244, 247, 253));
  bg.setColorAt(1, QColor(200, 215, 245));
  g.setBrush(bg);
  g.drawRoundedRect(QRectF(1, 1, 46, 46), 8, 8);
  drive_bay(g, QRectF(6, 7, 36, 11), QColor(40, 200, 60));
  drive_bay(g, QRectF(6, 21, 36, 11), QColor(40, 200, 60));
  g.setPen(NAVY);
  g.setFont(QFont(app_font_family(), 8, QFont::Bold));
  g.drawText(QRect(0, 33, 48, 13), Qt::AlignCenter, QStringLiteral("KX7"));
  return p;
}

QImage spacer(qreal dpr) {
  QImage p = blank(109, 81, dpr);
  QPainter g(&p);
  QLinearGradient bg(0, 0, 0, 81);
  bg.setColorAt(0, PALE);
  bg.setColorAt(1, QColor(176, 196, 232));
  g.fillRect(QRectF(0, 0, 109, 81), bg);
  return p;
}

QImage restore_defaults(qreal dpr) {
  QImage p = blank(40, 40, dpr, Qt::transparent);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  g.setPen(QPen(NAVY, 3, Qt::SolidLine, Qt::RoundCap));
  // Qt arc angles are in sixteenths of a degree, counter-clockwise from three o'clock. The arc
  // starts at 60 degrees and sweeps 280, leaving an 80-degree gap on the right. The triangle sits
  // near the arc's start at the top.
  g.drawArc(QRectF(7, 7, 26, 26), 60 * 16, 280 * 16);
  g.setBrush(NAVY);
  g.drawPolygon(QPolygonF({QPointF(22, 2), QPointF(30, 8), QPointF(21, 12)}));
  return p;
}

using Drawer = std::function<QImage(qreal dpr)>;

// Each image is drawn the first time it is asked for: those the window
// shows are drawn while it starts, the hover states only if ever used.
std::map<std::string, Drawer> &drawers() {
  // The function-local statics are created on first use, so the tables exist before any caller
  // needs them.
  static std::map<std::string, Drawer> d;
  return d;
}

std::map<std::string, QPixmap> &table() {
  // A std::map does not move its nodes when entries are inserted, and nothing here erases any.
  // That keeps the references image() returns valid.
  static std::map<std::string, QPixmap> images;
  return images;
}

// The screens' device pixel ratio, as the collection was set up: the
// helper thread must not ask the GUI's screens.
qreal &collection_dpr() {
  // Stays 1 until build_images records the screens' ratio.
  static qreal dpr = 1;
  return dpr;
}

// Images being drawn on the helper thread, and the drawing.
struct Ahead {
  // Kept in the same order as the future's images; wait_for_images pairs them by index.
  std::vector<std::string> names;
  std::future<std::vector<QImage>> drawn;
};

Ahead &ahead() {
  static Ahead a;
  return a;
}

bool drawing_ahead(const std::string &name) {
  const Ahead &a = ahead();
  // Once get() has been called, the future is no longer valid, so no name counts as being drawn
  // ahead.
  return a.drawn.valid() && std::find(a.names.begin(), a.names.end(), name) != a.names.end();
}

}  // namespace

void build_images() {
  // The ratio is recorded on every call, at least 1, and 1 when there is no GUI application.
  // Pixmaps already cached keep the ratio they were drawn at.
  collection_dpr() = qGuiApp != nullptr ? std::max<qreal>(1, qGuiApp->devicePixelRatio()) : 1;
  auto &d = drawers();
  // The drawers are registered only once; a later call just updates the ratio.
  if (!d.empty()) return;
  const std::pair<const char *, std::pair<QColor, bool>> leds[] = {
      {"GreenLed.gif", {QColor(0, 200, 0), true}},     {"GreyLed.gif", {QColor(150, 150, 150), false}},
      {"OrangeLed.gif", {QColor(255, 150, 0), true}},  {"RedLed.gif", {QColor(230, 0, 0), true}},
      {"WhiteLed.gif", {QColor(250, 250, 250), true}},
  };
  for (const auto &[name, light] : leds) {
    const auto [colour, lit] = light;
    d[name] = [colour, lit](qreal dpr) { return led(colour, lit, dpr); };
  }
  for (const char *word : {"Main", "Save", "Stop", "Sync"}) {
    const std::string w(word);
    // Each word gets three names, such as StopOff.gif, StopOn.gif and StopGrey.gif. The captured
    // pointer refers to a string literal, so it stays valid.
    d[w + "Off.gif"] = [word](qreal dpr) { return top_button(word, look::off, dpr); };
    d[w + "On.gif"] = [word](qreal dpr) { return top_button(word, look::on, dpr); };
    d[w + "Grey.gif"] = [word](qreal dpr) { return top_button(word, look::grey, dpr); };
  }
  const std::pair<const char *, const char *> links[] = {
      {"UserGuide", "User Guide"},
      {"WebOrvaneAbout", "About Orvane"},
      {"WebOrvaneOtherProd", "Other Products"},
      {"WebMainOrvane", "Orvane Home Page"},
  };
  for (const auto &[name, words] : links) {
    // words points to a string literal, so the captured pointer outlives this local table.
    const char *text = words;
    d[std::string(name) + "Off.gif"] = [text](qreal dpr) { return link(text, look::off, dpr); };
    d[std::string(name) + "On.gif"] = [text](qreal dpr) { return link(text, look::on, dpr); };
  }
  d["kx7.gif"] = app_icon;
  d["Mirvox_KX7_Logo-9.24.05.gif"] = top_logo;
  d["Orvane-MirvoxKX7FrameLogo-9.29.05.gif"] = frame_logo;
  d["RestoreDefaultsOn.gif"] = restore_defaults;
  d["topnav_rightspacer.bmp"] = spacer;
}

void draw_ahead(std::initializer_list<const char *> names) {
  Ahead &a = ahead();
  // Only one batch runs at a time: while a batch is still waiting to be collected, a new call does
  // nothing.
  if (a.drawn.valid()) return;
  std::vector<Drawer> work;
  a.names.clear();
  for (const char *name : names) {
    const auto drawer = drawers().find(name);
    // Unknown names are skipped, and so are names already cached, so no image is drawn twice.
    if (drawer == drawers().end() || table().count(name) != 0) continue;
    a.names.emplace_back(name);
    work.push_back(drawer->second);
  }
  if (work.empty()) return;
  // The ratio is read here, on the calling thread, and copied into the task, so the helper thread
  // never reads it itself. std::launch::async makes the drawing run on a thread of its own.
  a.drawn = std::async(std::launch::async, [work = std::move(work), dpr = collection_dpr()] {
    std::vector<QImage> out;
    for (const auto &draw : work) out.push_back(draw(dpr));
    return out;
  });
}

void wait_for_images() {
  Ahead &a = ahead();
  if (!a.drawn.valid()) return;
  // get() blocks until the helper finishes and leaves the future invalid, which lets a later
  // draw_ahead start a new batch.
  std::vector<QImage> drawn = a.drawn.get();
  // The pixmaps are made here, on the thread that waits, not on the helper thread.
  for (size_t i = 0; i < drawn.size(); ++i) table().emplace(a.names[i], QPixmap::fromImage(std::move(drawn[i])));
  a.names.clear();
}

const QPixmap &image(const char *name) {
  // A static empty pixmap, so the reference returned for an unknown name stays valid.
  static const QPixmap none;
  auto &t = table();
  // Waiting collects the whole batch, not just this one image.
  if (drawing_ahead(name)) wait_for_images();
  if (const auto it = t.find(name); it != t.end()) return it->second;
  const auto drawer = drawers().find(name);
  if (drawer == drawers().end()) return none;
  // The new pixmap is cached, and the reference into the map is returned.
  return t.emplace(name, QPixmap::fromImage(drawer->second(collection_dpr()))).first->second;
}

// Draws at the ratio given, without caching; an unknown name gives a null QImage.
QImage draw_image(const char *name, qreal dpr) {
  const auto drawer = drawers().find(name);
  return drawer == drawers().end() ? QImage() : drawer->second(dpr);
}

}  // namespace kx7::gui
