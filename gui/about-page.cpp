/*
 * Builds the About page from labels parented to it, each created with an explicit rectangle, so
 * the page has no layout manager and every position is fixed. The product name is drawn bold and
 * larger, the version label carries a tooltip with a fuller version text, and four maker lines sit
 * below. The icon label starts with no pixmap; showIcon fills it later.
 */
#include "about-page.h"

#include <QLabel>

#include "app/app-config.h"
#include "app/web-site.h"
#include "base/version.h"
#include "form.h"
#include "images.h"

namespace kx7::gui {

AboutPage::AboutPage(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("WStackPage_3"));
  pixmapLabel1 = placed(new QLabel(this), "pixmapLabel1", QRect(20, 20, 48, 48), QStringLiteral("Mirvox KX7"));
  // font() hands back a copy, so the bold, larger font only takes effect once it is set back on
  // the label.
  auto *product = caption_label(this, QString::fromLatin1(PRODUCT_NAME), QRect(84, 20, 400, 24));
  QFont f = product->font();
  f.setBold(true);
  f.setPointSize(13);
  product->setFont(f);
  VersionTextLabel = placed(new QLabel(this), "VersionTextLabel", QRect(84, 46, 300, 20));
  VersionTextLabel->setText(QStringLiteral("Version ") + QString::fromLatin1(KX7APP_VERSION));
  VersionTextLabel->setToolTip(QString::fromStdString(versions_text("KX7App")));
  const QString lines[] = {QStringLiteral("Orvane Storage Systems"),
                           QStringLiteral("Mirroring controllers and host software"),
                           QStringLiteral("Technical support: support@orvane.example"),
                           QStringLiteral("Web: ") + QString::fromLatin1(MAKER_WEB_HOST)};
  // Rows are 22 pixels apart from y = 90, so the four lines land at 90, 112, 134 and 156.
  for (int i = 0; i < 4; ++i) caption_label(this, lines[i], QRect(84, 90 + i * 22, 400, 20));
}

bool AboutPage::showIcon() {
  // A pixmap already there makes the call do nothing and return false, so repeated calls load the
  // image only once.
  if (!pixmapLabel1->pixmap().isNull()) return false;
  pixmapLabel1->setPixmap(image("kx7.gif"));
  return true;
}

}  // namespace kx7::gui
