#include "contrast.h"

#include <algorithm>
#include <cmath>

namespace kx7::gui {

namespace {

double linear(double channel) {
  return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double luminance(const QColor &c) {
  return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

// The colour's channels scaled towards black (k < 1) or white (k > 1):
// the hue stays.
QColor shade(const QColor &c, double k) {
  const auto scale = [k](int v) {
    const double scaled = k <= 1 ? v * k : 255 - (255 - v) * (2 - k);
    return static_cast<int>(std::lround(scaled));
  };
  return QColor(scale(c.red()), scale(c.green()), scale(c.blue()));
}

}  // namespace

double contrast_ratio(const QColor &a, const QColor &b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readable_on(const QColor &colour, const QColor &background) {
  if (contrast_ratio(colour, background) >= READABLE_CONTRAST) return colour;
  // Towards black on a background lighter than the middle grey, else white.
  const bool darken = luminance(background) > 0.18;
  for (int step = 1; step <= 255; ++step) {
    const double k = darken ? 1.0 - step / 255.0 : 1.0 + step / 255.0;
    const QColor tried = shade(colour, k);
    if (contrast_ratio(tried, background) >= READABLE_CONTRAST) return tried;
  }
  return darken ? QColor(Qt::black) : QColor(Qt::white);
}

}  // namespace kx7::gui
