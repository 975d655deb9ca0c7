/*
 * Implements the layout helpers: most of them create or take a widget, name it, place it in a
 * fixed rectangle and set its colour, font or caption buddy. value_row tags its value labels with
 * a dynamic property. make_values_selectable later searches the whole window for that tag and
 * makes every tagged label selectable in a single pass.
 */
#include "form.h"

#include <QProgressBar>

#include "contrast.h"

namespace kx7::gui {

namespace {
// value_row sets this property and make_values_selectable reads it, so the two must use the same
// name.
constexpr const char *SELECTABLE_VALUE = "kx7value";
}

// A widget hands out its palette as a copy, so one role is changed on that copy and the whole
// palette is set back.
void set_text_colour(QWidget *w, QPalette::ColorRole role, const QColor &colour) {
  QPalette pal = w->palette();
  pal.setColor(role, colour);
  w->setPalette(pal);
}

void set_status_colour(QWidget *w, const QColor &colour) {
  // The widget's own Window colour is passed along so readable_on can choose a shade that reads on
  // that background.
  set_text_colour(w, QPalette::WindowText, readable_on(colour, w->palette().color(QPalette::Window)));
}

QProgressBar *progress_bar(QWidget *page, const char *name, const QRect &at, const QString &accessible) {
  auto *bar = placed(new QProgressBar(page), name, at, accessible);
  bar->setRange(0, 100);
  return bar;
}

QLabel *caption_label(QWidget *parent, const QString &text, const QRect &at) {
  auto *label = new QLabel(text, parent);
  label->setGeometry(at);
  set_text_colour(label, QPalette::WindowText, NAVY);
  return label;
}

QLabel *value_row(QWidget *page, const char *name, const QString &caption, int x, int y, int caption_w, int value_w,
                  const QString &caption_name) {
  QLabel *cap = caption_label(page, caption, QRect(x, y, caption_w, 20));
  if (!caption_name.isEmpty()) cap->setAccessibleName(caption_name);
  auto *value = named(new QLabel(page), name);
  // The value starts 6 pixels right of its caption. With x 12 and caption_w 100, it is placed at
  // 118.
  value->setGeometry(x + caption_w + 6, y, value_w, 20);
  value->setProperty(SELECTABLE_VALUE, true);
  cap->setBuddy(value);
  return value;
}

void make_values_selectable(QWidget *window) {
  for (QLabel *label : window->findChildren<QLabel *>())
    if (label->property(SELECTABLE_VALUE).toBool())
      label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

QLabel *field_caption(QWidget *page, QWidget *field, const char *name, const QString &caption, int y, int field_w) {
  // Captions are right-aligned in the column from 12 to 242, and the field starts at 250, so every
  // caption ends 8 pixels before its field.
  QLabel *cap = caption_label(page, caption, QRect(12, y, 230, 24));
  cap->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  named(field, name);
  field->setGeometry(250, y, field_w, 24);
  // The accessible name is the caption with every colon removed, so "Serial:" is read as "Serial".
  field->setAccessibleName(QString(caption).remove(QLatin1Char(':')));
  cap->setBuddy(field);
  return cap;
}

QLabel *header(QWidget *page, const QString &text) {
  QLabel *label = caption_label(page, text, QRect(12, 6, 490, 22));
  QFont f = label->font();
  f.setBold(true);
  label->setFont(f);
  return label;
}

QLabel *title(QWidget *page, const char *name, const QString &text, const QRect &at) {
  auto *label = named(new QLabel(text, page), name);
  label->setGeometry(at);
  QFont f = label->font();
  f.setBold(true);
  f.setPointSize(12);
  label->setFont(f);
  return label;
}

}  // namespace kx7::gui
