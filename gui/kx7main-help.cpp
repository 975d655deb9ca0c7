// The frame's web links and Help menu: each opens a page of the maker's web
// site in a browser of its own; and the tips the frame's image buttons and
// links show.
#include <QAction>
#include <QListWidget>
#include <cstring>

#include "app/web-site.h"
#include "kx7main.h"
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

QString web_address(const char *object) {
  const QString host = QString::fromLatin1(MAKER_WEB_HOST);
  for (const WebPage &p : WEB_PAGES)
    if (std::strcmp(p.object, object) == 0)
      return p.page == nullptr ? host : host + QLatin1Char('/') + QString::fromLatin1(p.page);
  return host;
}

}  // namespace

void KX7Main::openWebPage(const char *object_name) {
  if (launchWebSite(web_address(object_name), this) == 0) return;
  // Every program that was tried, in order: "firefox, konqueror, mozilla, or xdg-open".
  QStringList tried = web_browsers_tried();
  const QString last = tried.takeLast();
  warn(QStringLiteral("KX7"), QStringLiteral("You need ") + tried.join(QStringLiteral(", ")) + QStringLiteral(", or ") +
                                  last + QStringLiteral(" to view the web page."));
}

void KX7Main::WebLinkOrvaneMain_clicked() { openWebPage("WebLinkOrvaneMain"); }
void KX7Main::WebLinkOtherProds_clicked() { openWebPage("WebLinkOtherProds"); }
void KX7Main::WebLinkAboutOrvane_clicked() { openWebPage("WebLinkAboutOrvane"); }
void KX7Main::WebLinkUserGuide_clicked() { openWebPage("WebLinkUserGuide"); }
void KX7Main::helpRegister_ProductAction_activated() { openWebPage("helpRegister_ProductAction"); }
void KX7Main::helpTechnical_SupportAction_activated() { openWebPage("helpTechnical_SupportAction"); }
void KX7Main::helpHelp_TopicsAction_activated() { openWebPage("helpHelp_TopicsAction"); }

void KX7Main::describeFrame() {
  const std::pair<QWidget *, const char *> buttons[] = {
      {MainButton, "Back to the unit's status and settings"},
      {SaveButton, "Save the changed settings"},
      {StopButton, "Stop, pause or go on with the mirror copy"},
      {SyncButton, "Copy the active drive to the other drive"},
  };
  for (const auto &[button, tip] : buttons) {
    button->setToolTip(QString::fromLatin1(tip));
    button->setAccessibleDescription(QString::fromLatin1(tip));
  }
  // A link tells where it leads.
  for (QListWidget *link : {WebLinkUserGuide, WebLinkOtherProds, WebLinkOrvaneMain, WebLinkAboutOrvane}) {
    const QString address = web_address(link->objectName().toLatin1().constData());
    link->setToolTip(QStringLiteral("Opens ") + address);
    link->setAccessibleDescription(QStringLiteral("Opens ") + address + QStringLiteral(" in a web browser"));
  }
  for (QAction *action : {helpHelp_TopicsAction, helpRegister_ProductAction, helpTechnical_SupportAction})
    action->setStatusTip(QStringLiteral("Opens ") + web_address(action->objectName().toLatin1().constData()));
}

}  // namespace kx7::gui
