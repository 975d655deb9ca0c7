#include "help-links.h"

#include <QAction>
#include <QWidget>
#include <cstring>

#include "app/web-site.h"
#include "launch.h"

namespace kx7::gui {

namespace {

// The page each link or Help entry opens, by its object name; none: the
// site's own first page.
struct WebPage {
  const char *object;
  const char *page;
};

constexpr const char *USER_GUIDE = "jx5_mirvox_user_v1_0.pdf";

constexpr WebPage WEB_PAGES[] = {
    {"WebLinkUserGuide", USER_GUIDE},
    {"WebLinkOtherProds", "product_overviews.php"},
    {"WebLinkOrvaneMain", nullptr},
    {"WebLinkAboutOrvane", "company.php"},
    {"helpTechnical_SupportAction", "support_contact.php"},
    {"helpRegister_ProductAction", "product_registration.php"},
    // Help Topics: the user guide holds them.
    {"helpHelp_TopicsAction", USER_GUIDE},
};

}  // namespace

QString HelpLinks::address(const char *object_name) {
  const QString host = QString::fromLatin1(MAKER_WEB_HOST);
  for (const WebPage &p : WEB_PAGES)
    if (std::strcmp(p.object, object_name) == 0)
      return p.page == nullptr ? host : host + QLatin1Char('/') + QString::fromLatin1(p.page);
  return host;
}

void HelpLinks::open(const char *object_name) {
  if (launchWebSite(address(object_name), window_) == 0) return;
  // Every program that was tried, in order: "firefox, konqueror, mozilla, or xdg-open".
  QStringList tried = web_browsers_tried();
  const QString last = tried.takeLast();
  host_.warn(QStringLiteral("KX7"), QStringLiteral("You need ") + tried.join(QStringLiteral(", ")) +
                                        QStringLiteral(", or ") + last + QStringLiteral(" to view the web page."));
}

// A link tells where it leads, to the eye and to a screen reader; a Help
// entry in the status tip.
void HelpLinks::describe(const QList<QObject *> &links) {
  for (QObject *link : links) {
    const QString opens = QStringLiteral("Opens ") + address(link->objectName().toLatin1().constData());
    if (auto *action = qobject_cast<QAction *>(link)) {
      action->setStatusTip(opens);
    } else if (auto *widget = qobject_cast<QWidget *>(link)) {
      widget->setToolTip(opens);
      widget->setAccessibleDescription(opens + QStringLiteral(" in a web browser"));
    }
  }
}

}  // namespace kx7::gui
