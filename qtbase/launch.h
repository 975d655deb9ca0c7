// Programs the windows open beside themselves: a web browser for a page, a
// text viewer for a log file. Each is found on PATH and started detached
// with an argument list (no shell), so the window never waits for it and
// no child is left to reap; whether one could start is known at once.
#pragma once

#include <QString>

class QWidget;

namespace kx7::gui {

// Tried in this order; the first that starts is the one that runs.
constexpr const char *BROWSERS[] = {"firefox", "konqueror", "mozilla"};
constexpr const char *TEXT_VIEWERS[] = {"emacs", "kwrite", "konqueror", "firefox", "mozilla", "gedit"};

// Opens address (a file, or a web page as host/page) in the first browser
// that starts, the address its one argument. 0 when one started, -1 when
// none could.
int launchWebSite(const QString &address, QWidget *parent);

// Shows the file in the first text viewer that starts, its absolute path
// the one argument (a relative path could read as an option). 0 or -1.
int display_text_file_gui(const QString &path);

}  // namespace kx7::gui
