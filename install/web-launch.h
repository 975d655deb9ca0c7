// Opening a page or a file in a web browser found on PATH.
#pragma once

#include <QString>

class QWidget;

namespace kx7::inst {

// The browsers tried, in this order.
constexpr const char *BROWSERS[] = {"firefox", "konqueror", "mozilla"};

// Starts the first browser of the list that can be started with address as
// its only argument, detached: it is never waited for and leaves no child
// behind. 0 when one started, -1 when none could be.
int launchWebSite(const QString &address, QWidget *parent);

}  // namespace kx7::inst
