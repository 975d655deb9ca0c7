// Programs the windows open beside themselves: a web browser for a page, a
// text viewer for a log file. Each is found on PATH and started detached
// with an argument list (no shell), so the window never waits for it and
// no child is left to reap; whether one could start is known at once.
// After the programs named here, the desktop's own opener (xdg-open) is
// tried, and for a text file then a pager in a terminal window.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace kx7::gui {

// Tried in this order; the first that starts is the one that runs.
constexpr const char *BROWSERS[] = {"firefox", "konqueror", "mozilla"};
constexpr const char *TEXT_VIEWERS[] = {"emacs", "kwrite", "konqueror", "firefox", "mozilla", "gedit"};
// Then the desktop's opener, which counts only when it does not fail within
// OPENER_WAIT_MS (it ends at once when the desktop has nothing to open the
// file with); and for a text file a terminal with the pager.
constexpr const char *DESKTOP_OPENER = "xdg-open";
constexpr int OPENER_WAIT_MS = 1000;
constexpr const char *TERMINAL = "x-terminal-emulator";
constexpr const char *PAGER = "less";

// Opens address (a file, or a web page as host/page) in the first browser
// that starts, the address its one argument. 0 when one started, -1 when
// none could.
int launchWebSite(const QString &address, QWidget *parent);

// Shows the file in the first text viewer that starts, its absolute path
// the one argument (a relative path could read as an option). 0 or -1.
int display_text_file_gui(const QString &path);

// What each of the two tries, in order, for a warning that none could:
// "firefox", ..., "xdg-open"; "emacs", ..., "x-terminal-emulator -e less".
QStringList web_browsers_tried();
QStringList text_viewers_tried();

}  // namespace kx7::gui
