// Text people can read: the contrast ratio of two colours as the web's
// accessibility guidelines define it, and the shade of a status colour
// that reaches their 4.5:1 on the background it is shown on.
#pragma once

#include <QColor>

namespace kx7::gui {

constexpr double READABLE_CONTRAST = 4.5;

// From 1 (the same) to 21 (black on white).
double contrast_ratio(const QColor &a, const QColor &b);

// colour itself when it reads on background; otherwise the nearest shade
// of the same hue that does: darker on a light background, lighter on a
// dark one.
QColor readable_on(const QColor &colour, const QColor &background);

}  // namespace kx7::gui
