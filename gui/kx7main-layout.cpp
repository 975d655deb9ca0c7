// The frame's widgets at their fixed places, the pages in its stack, its
// menus and its signal connections. Object names are the ones the flows
// and tests use.
#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QStackedWidget>
#include <QTabWidget>

#include "app/app-config.h"
#include "app/web-site.h"
#include "buzzer-tab.h"
#include "copy-flow.h"
#include "copy-page.h"
#include "email-page.h"
#include "firmware-flow.h"
#include "firmware-page.h"
#include "form.h"
#include "images.h"
#include "help-links.h"
#include "kx7main-parts.h"
#include "logs-menu.h"
#include "raid-unit-tab.h"
#include "save-flow.h"
#include "startup-tab.h"
#include "status-page.h"

namespace kx7::gui {

namespace {

constexpr int WINDOW_W = 672;
constexpr int WINDOW_H = 395;
constexpr int TOP_H = 81;
constexpr int LEFT_W = 150;

}  // namespace

// Its image comes with the first view (setView), which picks each
// button's state.
QListWidget *KX7Main::imageButton(QWidget *parent, const char *name, const char *accessible, const QRect &geometry) {
  auto *button = named(new QListWidget(parent), name);
  button->setGeometry(geometry);
  button->setFrameShape(QFrame::NoFrame);
  button->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  button->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  button->setSelectionMode(QAbstractItemView::NoSelection);
  button->setCursor(Qt::PointingHandCursor);
  // One item covering the whole button: a click anywhere on the image hits it.
  auto *item = new QListWidgetItem(button);
  item->setSizeHint(geometry.size());
  item->setData(Qt::AccessibleTextRole, QString::fromLatin1(accessible));
  button->setAccessibleName(QString::fromLatin1(accessible));
  button->installEventFilter(this);
  return button;
}

// Widgets only: the images come with showFixedImages and the first view,
// by when the helper thread has drawn them.
void KX7Main::buildWindow() {
  setObjectName(QStringLiteral("KX7Main"));
  buildMenus();
  centralWidgetArea = named(new QWidget(this), "centralWidget");
  setCentralWidget(centralWidgetArea);
  buildTopArea(centralWidgetArea);
  buildLeftFrame(centralWidgetArea);
  buildStack(centralWidgetArea);
  buildFlows();
  parts_->logs->build(logsMenu);
  layOut();
  describeFrame();
}

// The body takes the height below the menu bar and the top row.
void KX7Main::layOut() {
  const int menu_h = menuBar()->sizeHint().height();
  const QSize size = QSize(WINDOW_W, WINDOW_H).expandedTo(minimumSizeHint());
  resize(size);
  const int body_h = size.height() - menu_h - TOP_H;
  LeftFrameLogo->setGeometry(0, TOP_H, LEFT_W, body_h);
  MainWidgetStack->setGeometry(LEFT_W, TOP_H, WINDOW_W - LEFT_W, body_h);
  MainTabs->setGeometry(2, 2, WINDOW_W - LEFT_W - 4, body_h - 4);
  parts_->status->TabChProp->setGeometry(2, 2, WINDOW_W - LEFT_W - 4, body_h - 4);
}

void KX7Main::showFixedImages() {
  changeWidgetAppearance(LEDFrame, "topnav_rightspacer.bmp", true);
  changeWidgetAppearance(TopButtonsFrame, "topnav_rightspacer.bmp", true);
  TopLeftLabel->setPixmap(image("Mirvox_KX7_Logo-9.24.05.gif"));
  LeftFrameLogo->setPixmap(image("Orvane-MirvoxKX7FrameLogo-9.29.05.gif"));
}

void KX7Main::buildTopArea(QWidget *area) {
  LEDFrame = named(new QFrame(area), "LEDFrame");
  LEDFrame->setGeometry(0, 0, 109, TOP_H);
  const std::pair<const char *, const char *> leds[] = {
      {"ChannelOneLED", "CH 1"}, {"ChannelTwoLED", "CH 2"}, {"StatusLED", "STATUS"}};
  QLabel **targets[] = {&ChannelOneLED, &ChannelTwoLED, &StatusLED};
  for (int i = 0; i < 3; ++i) {
    QLabel *cap = caption_label(LEDFrame, QString::fromLatin1(leds[i].second), QRect(26, 12 + i * 22, 60, 16));
    QFont f = cap->font();
    f.setPointSize(8);
    f.setBold(true);
    cap->setFont(f);
    *targets[i] = named(new QLabel(LEDFrame), leds[i].first);
    (*targets[i])->setGeometry(12, 15 + i * 22, 10, 10);
    (*targets[i])->setAccessibleName(QString::fromLatin1(leds[i].second) + QStringLiteral(" LED"));
    cap->setBuddy(*targets[i]);
  }
  TopLeftLabel = named(new QLabel(area), "TopLeftLabel");
  TopLeftLabel->setGeometry(109, 0, 331, TOP_H);
  TopLeftLabel->setAccessibleName(QStringLiteral("Mirvox KX7"));
  TopButtonsFrame = named(new QFrame(area), "TopButtonsFrame");
  TopButtonsFrame->setGeometry(440, 0, 232, TOP_H);
  MainButton = imageButton(TopButtonsFrame, "MainButton", "Main", QRect(0, 0, 58, TOP_H));
  SaveButton = imageButton(TopButtonsFrame, "SaveButton", "Save", QRect(58, 0, 58, TOP_H));
  StopButton = imageButton(TopButtonsFrame, "StopButton", "Stop", QRect(116, 0, 58, TOP_H));
  SyncButton = imageButton(TopButtonsFrame, "SyncButton", "Sync", QRect(174, 0, 58, TOP_H));
}

void KX7Main::buildLeftFrame(QWidget *area) {
  LeftFrameLogo = named(new QLabel(area), "LeftFrameLogo");
  LeftFrameLogo->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  WebLinkUserGuide = imageButton(LeftFrameLogo, "WebLinkUserGuide", "User Guide", QRect(5, 130, 140, 25));
  WebLinkOtherProds = imageButton(LeftFrameLogo, "WebLinkOtherProds", "Other Products", QRect(5, 160, 140, 25));
  WebLinkOrvaneMain = imageButton(LeftFrameLogo, "WebLinkOrvaneMain", "Orvane Home Page", QRect(5, 190, 140, 25));
  WebLinkAboutOrvane = imageButton(LeftFrameLogo, "WebLinkAboutOrvane", "About Orvane", QRect(5, 220, 140, 25));
}

void KX7Main::buildStack(QWidget *area) {
  MainWidgetStack = named(new QStackedWidget(area), "MainWidgetStack");
  parts_->status = new StatusPage(this);
  startup_tab_ = new StartupTab(*this);
  buzzer_tab_ = new BuzzerTab(*this);
  raid_unit_tab_ = new RaidUnitTab(*this);
  settings_tabs_[0] = startup_tab_;
  settings_tabs_[1] = buzzer_tab_;
  settings_tabs_[2] = raid_unit_tab_;
  save_flow_ = new SaveFlow(*this, {startup_tab_, buzzer_tab_, raid_unit_tab_},
                            [this](bool modified) { showConfigModified(modified); }, this);
  auto *page0 = named(new QWidget(MainWidgetStack), "WStackPage");
  MainTabs = named(new QTabWidget(page0), "MainTabs");
  MainTabs->addTab(parts_->status->arrayTab(), QStringLiteral("Array"));
  MainTabs->addTab(parts_->status->generalTab(), QStringLiteral("General"));
  MainTabs->addTab(startup_tab_, QStringLiteral("Startup"));
  MainTabs->addTab(buzzer_tab_, QStringLiteral("Buzzer"));
  MainTabs->addTab(raid_unit_tab_, QStringLiteral("Raid Unit"));
  parts_->copy_page = new CopyPage;
  email_page_ = new EmailPage(*this);
  parts_->firmware_page = new FirmwarePage;
  // In the order of the page enumeration.
  const QList<QWidget *> pages = {page0,      parts_->status->channelPage(), buildAboutPage(),
                                  parts_->copy_page, email_page_,            parts_->firmware_page};
  for (QWidget *p : pages) MainWidgetStack->addWidget(p);
}

// The flows beside their pages.
void KX7Main::buildFlows() {
  CopyFlow::Window window;
  window.copy_type_shown = [this] { return startup_tab_->comboBoxImageCopyType->currentIndex(); };
  window.percent_shown = [this] { return raid_unit_tab_->percent(); };
  window.record_last_image = [this] {
    last_image_time_ = QDateTime::currentDateTime();
    writeAppConfigFile();
  };
  parts_->copy = new CopyFlow(*this, parts_->copy_page, std::move(window), nullptr, this);
  parts_->firmware = new FirmwareFlow(*this, parts_->firmware_page, [this](bool on) {
    if (on)
      led_timer_.start(ledPeriod());
    else
      led_timer_.stop();
  }, {}, this);
  parts_->logs = new LogsMenu(*this, this);
  parts_->help = std::make_unique<HelpLinks>(*this, this);
}

QWidget *KX7Main::buildAboutPage() {
  auto *page = named(new QWidget(MainWidgetStack), "WStackPage_3");
  pixmapLabel1 = named(new QLabel(page), "pixmapLabel1");
  pixmapLabel1->setGeometry(20, 20, 48, 48);
  pixmapLabel1->setAccessibleName(QStringLiteral("Mirvox KX7"));
  auto *product = caption_label(page, QString::fromLatin1(PRODUCT_NAME), QRect(84, 20, 400, 24));
  QFont f = product->font();
  f.setBold(true);
  f.setPointSize(13);
  product->setFont(f);
  VersionTextLabel = named(new QLabel(page), "VersionTextLabel");
  VersionTextLabel->setGeometry(84, 46, 300, 20);
  const QString lines[] = {QStringLiteral("Orvane Storage Systems"),
                           QStringLiteral("Mirroring controllers and host software"),
                           QStringLiteral("Technical support: support@orvane.example"),
                           QStringLiteral("Web: ") + QString::fromLatin1(MAKER_WEB_HOST)};
  for (int i = 0; i < 4; ++i) caption_label(page, lines[i], QRect(84, 90 + i * 22, 400, 20));
  return page;
}

void KX7Main::buildMenus() {
  QMenuBar *bar = menuBar();
  bar->setObjectName(QStringLiteral("MenuBar"));
  auto action = [this](QMenu *menu, const char *name, const QString &text) {
    QAction *a = named(new QAction(text, this), name);
    menu->addAction(a);
    return a;
  };
  fileMenu = named(bar->addMenu(QStringLiteral("&File")), "fileMenu");
  fileExitAction = action(fileMenu, "fileExitAction", QStringLiteral("E&xit"));

  logsMenu = named(bar->addMenu(QStringLiteral("&Logs")), "logsMenu");

  toolsMenu = named(bar->addMenu(QStringLiteral("&Tools")), "toolsMenu");
  toolsRestore_All_Factory_DefaultsAction = action(toolsMenu, "toolsRestore_All_Factory_DefaultsAction",
                                                   QStringLiteral("&Restore All Factory Defaults"));
  toolsUpgrade_FirmwareAction = action(toolsMenu, "toolsUpgrade_FirmwareAction", QStringLiteral("&Upgrade Firmware"));
  QMenu *mail = toolsMenu->addMenu(QStringLiteral("&E-Mail"));
  toolsE_MailConfigureAction = action(mail, "toolsE_MailConfigureAction", QStringLiteral("&Configure"));
  toolsE_MailSend_TestMessageAction =
      action(mail, "toolsE_MailSend_TestMessageAction", QStringLiteral("&Send Test Message"));

  helpMenu = named(bar->addMenu(QStringLiteral("&Help")), "helpMenu");
  helpHelp_TopicsAction = action(helpMenu, "helpHelp_TopicsAction", QStringLiteral("Help &Topics"));
  helpMenu->addSeparator();
  helpRegister_ProductAction = action(helpMenu, "helpRegister_ProductAction", QStringLiteral("&Register Product"));
  helpTechnical_SupportAction =
      action(helpMenu, "helpTechnical_SupportAction", QStringLiteral("Technical &Support"));
  helpMenu->addSeparator();
  helpAbout_PlevixAction = action(helpMenu, "helpAbout_PlevixAction", QStringLiteral("&About Mirvox"));
}

void KX7Main::connectSignals() {
  connect(fileExitAction, &QAction::triggered, this, &KX7Main::exitKX7App);
  connect(toolsRestore_All_Factory_DefaultsAction, &QAction::triggered, this,
          &KX7Main::toolsRestore_All_Factory_DefaultsAction_activated);
  connect(toolsUpgrade_FirmwareAction, &QAction::triggered, this, &KX7Main::toolsUpgrade_FirmwareAction_activated);
  connect(toolsE_MailConfigureAction, &QAction::triggered, this, &KX7Main::toolsE_MailConfigureAction_activated);
  connect(toolsE_MailSend_TestMessageAction, &QAction::triggered, this,
          &KX7Main::toolsE_MailSend_TestMessageAction_activated);
  connect(helpHelp_TopicsAction, &QAction::triggered, this, &KX7Main::helpHelp_TopicsAction_activated);
  connect(helpRegister_ProductAction, &QAction::triggered, this, &KX7Main::helpRegister_ProductAction_activated);
  connect(helpTechnical_SupportAction, &QAction::triggered, this, &KX7Main::helpTechnical_SupportAction_activated);
  connect(helpAbout_PlevixAction, &QAction::triggered, this, &KX7Main::helpAbout_PlevixAction_activated);

  // Image buttons answer a click on their item, or Enter on it.
  const std::pair<QListWidget *, void (KX7Main::*)()> buttons[] = {
      {MainButton, &KX7Main::MainButton_clicked},
      {SaveButton, &KX7Main::SaveButton_clicked},
      {StopButton, &KX7Main::StopButton_clicked},
      {SyncButton, &KX7Main::SyncButton_clicked},
      {WebLinkUserGuide, &KX7Main::WebLinkUserGuide_clicked},
      {WebLinkOtherProds, &KX7Main::WebLinkOtherProds_clicked},
      {WebLinkOrvaneMain, &KX7Main::WebLinkOrvaneMain_clicked},
      {WebLinkAboutOrvane, &KX7Main::WebLinkAboutOrvane_clicked},
  };
  for (const auto &[button, slot] : buttons) {
    connect(button, &QListWidget::itemClicked, this, slot);
    connect(button, &QListWidget::itemActivated, this, slot);
  }
  connect(parts_->status, &StatusPage::channelChosen, this, &KX7Main::displayChannelProperties);
  connect(email_page_, &EmailPage::testEmailWanted, this, &KX7Main::sendTestEmail);
  connect(MainTabs, &QTabWidget::currentChanged, this, &KX7Main::MainTabs_currentChanged);
  for (SettingsTab *tab : settings_tabs_) connect(tab, &SettingsTab::changed, this, &KX7Main::configOptionChanged);
  connect(startup_tab_, &StartupTab::copyTypeShown, raid_unit_tab_, &RaidUnitTab::setPercentCopyRow);

  connect(&led_timer_, &QTimer::timeout, this, &KX7Main::setLEDS);
  led_timer_.setSingleShot(true);
}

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
  HelpLinks::describe({WebLinkUserGuide, WebLinkOtherProds, WebLinkOrvaneMain, WebLinkAboutOrvane,
                       helpHelp_TopicsAction, helpRegister_ProductAction, helpTechnical_SupportAction});
}

}  // namespace kx7::gui
