/*
 * Starts the first browser in BROWSERS, in order, that launches detached with the address;
 * otherwise returns -1.
 */
#include "web-launch.h"

#include <QProcess>
#include <QStringList>

namespace kx7::inst {

int launchWebSite(const QString &address, QWidget *) {
  for (const char *browser : BROWSERS)
    if (QProcess::startDetached(QString::fromLatin1(browser), QStringList{address})) return 0;
  return -1;
}

}  // namespace kx7::inst
