// KX7App's entry once the application object exists: the command line,
// the application font, the window and the event loop.
#pragma once

#include <functional>

class QApplication;

namespace kx7::gui {

class Dialogs;
class KX7Main;

constexpr int STARTUP_FAILED_EXIT = 255;

// Returns the event loop's exit code, or STARTUP_FAILED_EXIT when a
// start-up check failed (its box was shown and the window never was).
// before_show runs on the window just before it is shown.
int run_kx7_app(QApplication &app, Dialogs &dialogs, const std::function<void(KX7Main &)> &before_show = {});

// The whole of KX7App once a display is known to be there: the application
// object and the real message boxes, then run_kx7_app.
int kx7_app_main(int argc, char **argv, const std::function<void(KX7Main &)> &before_show = {});

}  // namespace kx7::gui
