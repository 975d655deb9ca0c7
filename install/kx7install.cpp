/*
 * Builds the graphical installer's fixed-size window from image labels and image buttons, and acts
 * on the buttons' clicks. The constructor places every widget at a fixed position, connects each
 * button's clicked signal to its slot and sets the tab order. Install runs the shared installation
 * steps and shows the result through the injected Dialogs. The link buttons swap in their pressed
 * image, open a web page or the CD's user guide in a browser, and swap back on a timer. setCDMtDir
 * supplies the directory the steps install from, and setMainQApp lets a click repaint before
 * slower work starts.
 */
#include "kx7install.h"

#include <QApplication>
#include <QStringList>
#include <QTimer>
#include <iterator>

#include "app/web-site.h"
#include "cd-search.h"
#include "dialogs.h"
#include "image-button.h"
#include "install-steps.h"
#include "kx7install-images.h"
#include "launch.h"
#include "layout.h"

namespace kx7::inst {

namespace {

// Matches the widget layout: 514 is the banner's width, and 58 + 258 + 44 gives 360 for the
// banner, middle band and bottom row.
constexpr int WIDTH = 514;
constexpr int HEIGHT = 360;

QString web_page(const char *page) {
  // The page name is joined to MAKER_WEB_HOST with one slash, for example MAKER_WEB_HOST followed
  // by "/contact_us.php"; nothing else is added.
  return QString::fromLatin1(MAKER_WEB_HOST) + QLatin1Char('/') + QString::fromLatin1(page);
}

}  // namespace

KX7Install::KX7Install(gui::Dialogs *dialogs, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), dialogs(dialogs) {
  setObjectName(QStringLiteral("KX7Install"));
  setModal(true);
  // Equal minimum and maximum sizes keep the window from being resized.
  setMinimumSize(WIDTH, HEIGHT);
  setMaximumSize(WIDTH, HEIGHT);
  // The widgets must exist before languageChange sets the title and init runs.
  buildWindow();
  languageChange();
  init();
}

KX7Install::~KX7Install() { destroy(); }

void KX7Install::init() {}
void KX7Install::destroy() {}

QLabel *KX7Install::picture(const char *name, const char *image, const QRect &geometry) {
  // Parented to the window, so Qt deletes the label along with it.
  auto *label = new QLabel(this);
  label->setObjectName(QString::fromLatin1(name));
  label->setGeometry(geometry);
  label->setPixmap(install_image(image));
  return label;
}

ImageButton *KX7Install::button(const char *name, const char *image, const char *accessible, const QRect &geometry) {
  auto *b = new ImageButton(this, name, QString::fromLatin1(accessible), geometry);
  b->setPixmap(install_image(image));
  return b;
}

void KX7Install::buildWindow() {
  // The geometries tile the window. The columns are 0 to 125, 125 to 408 (283 wide) and 408 to
  // 514. The bottom row's widths, 103 + 143 + 162 + 106, add up to 514.
  TopLabel = picture("TopLabel", "Top.gif", QRect(0, 0, 514, 58));
  LeftLabel = picture("LeftLabel", "Left.gif", QRect(0, 58, 125, 258));
  RightLabel = picture("RightLabel", "Right.gif", QRect(408, 58, 106, 258));
  InstallButton = button("InstallButton", "InstallOff.gif", "Install", QRect(125, 58, 283, 90));
  ViewGuideButton = button("ViewGuideButton", "ViewGuideOff.gif", "View the User Guide", QRect(125, 148, 283, 42));
  DotLabel1 = picture("DotLabel1", "DotFiller.gif", QRect(125, 190, 283, 40));
  DotLabel2 = picture("DotLabel2", "DotsFiller.gif", QRect(125, 230, 283, 86));
  ContactUsButton = button("ContactUsButton", "ContactUsOff.gif", "Contact Us", QRect(0, 316, 103, 44));
  OtherProdsButton = button("OtherProdsButton", "OtherProdsOff.gif", "Other Products", QRect(103, 316, 143, 44));
  RegisterButton = button("RegisterButton", "RegisterOff.gif", "Register", QRect(246, 316, 162, 44));
  ExitButton = button("ExitButton", "ExitOff.gif", "Exit", QRect(408, 316, 106, 44));
  connect(InstallButton, &ImageButton::clicked, this, &KX7Install::InstallButton_clicked);
  connect(ViewGuideButton, &ImageButton::clicked, this, &KX7Install::ViewGuideButton_clicked);
  connect(ContactUsButton, &ImageButton::clicked, this, &KX7Install::ContactUsButton_clicked);
  connect(OtherProdsButton, &ImageButton::clicked, this, &KX7Install::OtherProdsButton_clicked);
  connect(RegisterButton, &ImageButton::clicked, this, &KX7Install::RegisterButton_clicked);
  connect(ExitButton, &ImageButton::clicked, this, &KX7Install::ExitButton_clicked);
  // Tab goes through the buttons as they are read: the two big ones, then
  // the row at the bottom, left to right; the window opens on Install.
  ImageButton *const order[] = {InstallButton, ViewGuideButton, ContactUsButton,
                                OtherProdsButton, RegisterButton, ExitButton};
  // Links each button to the next one, so six buttons take five setTabOrder calls.
  for (size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
  InstallButton->setFocus();
}

void KX7Install::languageChange() { setWindowTitle(tr("KX7Install")); }

void KX7Install::setMainQApp(QApplication *app) { mainApp = app; }

int KX7Install::setCDMtDir(const QString &dir) {
  // On failure cdDir keeps its old value and -1 is returned; main has already checked the same
  // directory before the window is built.
  if (test_cd_dir(dir.toStdString()) != 0) return -1;
  cdDir = dir;
  return 0;
}

void KX7Install::processPendingEvents() {
  // Without setMainQApp nothing is processed here, so a pressed image may not be painted before
  // the work that follows.
  if (mainApp != nullptr) mainApp->processEvents();
}

void KX7Install::warn(const QString &text) {
  gui::Box box;
  box.icon = QMessageBox::Warning;
  box.caption = QString::fromLatin1(INSTALL_CAPTION);
  box.text = text;
  dialogs->show(this, box);
}

void KX7Install::InstallButton_clicked() {
  // A non-root user gets the warning before any step runs; warn returns void, so this returns from
  // the slot.
  if (!install_allowed()) return warn(QString::fromLatin1(NOT_ROOT_TEXT));
  QStringList details;
  InstallRun run;
  run.cd = cdDir.toStdString();
  // run is declared after details and so destroyed before it, which means the captured reference
  // never outlives the list.
  run.report = [&details](const std::string &why) { details << QString::fromStdString(why); };
  // No callback runs between steps, and the window handles no events until run_install_steps
  // returns.
  const Step *failed = run_install_steps(run, {});
  if (failed != nullptr) {
    // The step's text, and below it what went wrong.
    QString text = QString::fromLatin1(failed->failed);
    // For example, the failing step's text, a blank line, then each reported detail on its own
    // line.
    if (!details.isEmpty()) text += QStringLiteral("\n\n") + details.join(QLatin1Char('\n'));
    return warn(text);
  }
  // What was left alone or skipped on the way, below the success.
  gui::Box box;
  // No icon is set, unlike warn's Warning icon.
  box.caption = QString::fromLatin1(INSTALL_CAPTION);
  box.text = QString::fromLatin1(SUCCESS_TEXT);
  if (!details.isEmpty()) box.text += QStringLiteral("\n\n") + details.join(QLatin1Char('\n'));
  dialogs->show(this, box);
}

void KX7Install::openLink(ImageButton *button, const char *on, const char *off, const QString &address) {
  button->setPixmap(install_image(on));
  // Lets the pressed image be painted before launchWebSite runs.
  processPendingEvents();
  // The single-shot timer that follows uses button as its context, so the callback that restores
  // the off image is dropped if the button is destroyed first.
  gui::launchWebSite(address, this);
  // The window goes on meanwhile: the browser is not waited for.
  QTimer::singleShot(LINK_PRESSED_MS, button, [button, off] { button->setPixmap(install_image(off)); });
}

void KX7Install::ViewGuideButton_clicked() {
  // A file path under the CD directory rather than a web address, opened the same way as the web
  // pages.
  openLink(ViewGuideButton, "ViewGuideOn.gif", "ViewGuideOff.gif",
           cdDir + QLatin1Char('/') + QString::fromLatin1(USER_GUIDE));
}

void KX7Install::ContactUsButton_clicked() {
  openLink(ContactUsButton, "ContactUsOn.gif", "ContactUsOff.gif", web_page("contact_us.php"));
}

void KX7Install::OtherProdsButton_clicked() {
  openLink(OtherProdsButton, "OtherProdsOn.gif", "OtherProdsOff.gif", web_page("product_overviews.php"));
}

void KX7Install::RegisterButton_clicked() {
  openLink(RegisterButton, "RegisterOn.gif", "RegisterOff.gif", web_page("product_registration.php"));
}

void KX7Install::ExitButton_clicked() {
  ExitButton->setPixmap(install_image("ExitOn.gif"));
  processPendingEvents();
  // Makes QApplication::exec in main return 0, which main then returns; nothing else closes the
  // window.
  QApplication::exit(0);
}

}  // namespace kx7::inst
