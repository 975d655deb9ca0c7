// The application's font family: "Helvetica", as the system's font
// configuration matches it.
#pragma once

#include <QString>

namespace kx7::gui {

constexpr const char *APP_FONT_FAMILY = "Helvetica";
constexpr int APP_FONT_POINTS = 10;

// The matched family with its foundry, "Family [Foundry]", so that Qt loads
// the very file the font configuration chose. Left to itself, Qt takes the
// first foundry it listed, which for the usual Helvetica stand-in is a Type 1
// copy that FreeType opens several times slower than the OpenType copy the
// configuration prefers. The first call reads the configuration (a few
// milliseconds, so the image helper thread makes it); calls from other
// threads meanwhile wait for it.
const QString &app_font_family();

}  // namespace kx7::gui
