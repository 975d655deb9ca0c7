#include "help-links.h"

#include <QAction>
#include <QListWidget>
#include <cstring>

#include "app/web-site.h"
#include "image-button.h"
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

// The link buttons, top to bottom: object name, accessible name, image.
struct LinkButton {
  const char *name, *accessible, *image;
};

constexpr LinkButton LINK_BUTTONS[] = {
    {"WebLinkUserGuide", "User Guide", "UserGuideOff.gif"},
    {"WebLinkOtherProds", "Other Products", "WebOrvaneOtherProdOff.gif"},
    {"WebLinkOrvaneMain", "Orvane Home Page", "WebMainOrvaneOff.gif"},
    {"WebLinkAboutOrvane", "About Orvane", "WebOrvaneAboutOff.gif"},
};

}  // namespace

void HelpLinks::buildLinks(QWidget *frame) {
  static_assert(std::size(LINK_BUTTONS) == std::tuple_size_v<decltype(links_)>);
  for (size_t i = 0; i < links_.size(); ++i) {
    const LinkButton &b = LINK_BUTTONS[i];
    QListWidget *link = image_button(frame, b.name, b.accessible, QRect(5, 130 + static_cast<int>(i) * 30, 140, 25));
    // A click on its item, or Enter on it.
    for (auto signal : {&QListWidget::itemClicked, &QListWidget::itemActivated})
      QObject::connect(link, signal, window_, [this, name = b.name] { open(name); });
    links_[i] = link;
  }
  describe({links_.begin(), links_.end()});
}

void HelpLinks::showLinks(bool shown) {
  for (size_t i = 0; i < links_.size(); ++i) {
    if (shown)
      show_widget_image(links_[i], LINK_BUTTONS[i].image, true);
    else
      links_[i]->hide();
  }
}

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
