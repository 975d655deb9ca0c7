// How the pages lay out their widgets: captions, read-only values with
// their captions, edited fields reachable by their captions' shortcuts,
// header lines and titles, each at a fixed place.
#pragma once

#include <QColor>
#include <QLabel>
#include <QPalette>
#include <QRect>
#include <QString>

#include "colours.h"

class QProgressBar;

namespace kx7::gui {

// Texts that say something is wrong.
constexpr QColor ALARM_RED(255, 0, 0);

template <class W>
W *named(W *w, const char *name) {
  w->setObjectName(QString::fromLatin1(name));
  return w;
}

// A widget at its place, named; accessible names one that shows no text.
template <class W>
W *placed(W *w, const char *name, const QRect &at, const QString &accessible = {}) {
  named(w, name)->setGeometry(at);
  if (!accessible.isEmpty()) w->setAccessibleName(accessible);
  return w;
}

// A progress bar from 0 to 100 per cent.
QProgressBar *progress_bar(QWidget *page, const char *name, const QRect &at, const QString &accessible);

void set_text_colour(QWidget *w, QPalette::ColorRole role, const QColor &colour);
// A text that tells a state (the mirror's, a drive's) in its colour: that
// colour's hue, in the shade that reads on the widget's background.
void set_status_colour(QWidget *w, const QColor &colour);
QLabel *caption_label(QWidget *parent, const QString &text, const QRect &at);

// A read-only value right of its caption. Screen readers hear the value as
// the label's name and the caption through the buddy relation, so the
// value gets no name of its own; caption_name, when given, names a caption
// whose text alone would be ambiguous.
QLabel *value_row(QWidget *page, const char *name, const QString &caption, int x, int y, int caption_w, int value_w,
                  const QString &caption_name = {});

// Makes the values of value_row selectable, by mouse and keyboard, for
// copying a serial number. Each selectable label carries a text document
// of its own, which would cost the window's first paint a millisecond or
// two: the window calls this right after that paint.
void make_values_selectable(QWidget *window);

// A field the user edits, reachable by its caption's shortcut and named by it.
QLabel *field_caption(QWidget *page, QWidget *field, const char *name, const QString &caption, int y, int field_w);
template <class F>
F *field_row(QWidget *page, F *field, const char *name, const QString &caption, int y, int field_w = 130) {
  field_caption(page, field, name, caption, y, field_w);
  return field;
}

// The bold line at the top of a tab.
QLabel *header(QWidget *page, const QString &text);
// A page's bold title.
QLabel *title(QWidget *page, const char *name, const QString &text, const QRect &at);

}  // namespace kx7::gui
