// The colours both windows draw their images and captions in, so KX7App
// and the graphical installer look like one suite.
#pragma once

#include <QColor>

namespace kx7::gui {

// Captions, links and the words on image buttons.
constexpr QColor NAVY(0, 0, 103);
// A pressed button's light.
constexpr QColor SKY(100, 149, 237);
// The pale top of a button's or banner's gradient.
constexpr QColor PALE(236, 242, 252);

}  // namespace kx7::gui
