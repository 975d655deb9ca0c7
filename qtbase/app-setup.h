// The look every graphical program of the suite starts with: the
// application font and the widget style. KX7App and the graphical
// installer call it right after creating the application object.
#pragma once

namespace kx7::gui {

void set_up_application_look();

}  // namespace kx7::gui
