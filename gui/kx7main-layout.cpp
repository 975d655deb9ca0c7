// The frame's widgets at their fixed places, the pages in its stack with
// the flows beside them, its menus and its signal connections. Object names
// are the ones the flows and tests use.
#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QStackedWidget>
#include <QTabWidget>

#include "buzzer-tab.h"
#include "form.h"
#include "image-button.h"
#include "kx7main-parts.h"
#include "raid-unit-tab.h"
#include "startup-tab.h"

namespace kx7::gui {

namespace {

// Pixel sizes of the fixed window. The top row adds up to the width: LED frame 109 + logo 331 +
// buttons 232 = 672. The page area is 672 - 150 = 522 wide.
constexpr int WINDOW_W = 672;
constexpr int WINDOW_H = 395;
constexpr int TOP_H = 81;
constexpr int LEFT_W = 150;

// Every menu and action gets an object name through named(). The Logs menu is left empty here, and
// LogsMenu::build in build_flows fills it, so that call must come after this one. The E-Mail
// submenu gets no object name.
void build_menus(KX7Main &w) {
  QMenuBar *bar = w.menuBar();
  bar->setObjectName(QStringLiteral("MenuBar"));
  // Parents each action to the window, names it and appends it to the given menu. It returns the
  // action so that it can be stored in the window's public member, which connect_signals uses.
  auto action = [&w](QMenu *menu, const char *name, const QString &text) {
    QAction *a = named(new QAction(text, &w), name);
    menu->addAction(a);
    return a;
  };
  w.fileMenu = named(bar->addMenu(QStringLiteral("&File")), "fileMenu");
  w.fileExitAction = action(w.fileMenu, "fileExitAction", QStringLiteral("E&xit"));

  w.logsMenu = named(bar->addMenu(QStringLiteral("&Logs")), "logsMenu");

  w.toolsMenu = named(bar->addMenu(QStringLiteral("&Tools")), "toolsMenu");
  w.toolsRestore_All_Factory_DefaultsAction = action(w.toolsMenu, "toolsRestore_All_Factory_DefaultsAction",
                                                     QStringLiteral("&Restore All Factory Defaults"));
  w.toolsUpgrade_FirmwareAction =
      action(w.toolsMenu, "toolsUpgrade_FirmwareAction", QStringLiteral("&Upgrade Firmware"));
  QMenu *mail = w.toolsMenu->addMenu(QStringLiteral("&E-Mail"));
  w.toolsE_MailConfigureAction = action(mail, "toolsE_MailConfigureAction", QStringLiteral("&Configure"));
  w.toolsE_MailSend_TestMessageAction =
      action(mail, "toolsE_MailSend_TestMessageAction", QStringLiteral("&Send Test Message"));

  w.helpMenu = named(bar->addMenu(QStringLiteral("&Help")), "helpMenu");
  w.helpHelp_TopicsAction = action(w.helpMenu, "helpHelp_TopicsAction", QStringLiteral("Help &Topics"));
  w.helpMenu->addSeparator();
  w.helpRegister_ProductAction =
      action(w.helpMenu, "helpRegister_ProductAction", QStringLiteral("&Register Product"));
  w.helpTechnical_SupportAction =
      action(w.helpMenu, "helpTechnical_SupportAction", QStringLiteral("Technical &Support"));
  w.helpMenu->addSeparator();
  w.helpAbout_PlevixAction = action(w.helpMenu, "helpAbout_PlevixAction", QStringLiteral("&About Mirvox"));
}

// The LEDs with their captions, the logo and the image buttons.
void build_top_area(KX7MainParts &p, QWidget *area) {
  p.LEDFrame = named(new QFrame(area), "LEDFrame");
  p.LEDFrame->setGeometry(0, 0, 109, TOP_H);
  // The three rows are 22 px apart. Captions sit at x 26, y 12/34/56. The 10x10 LEDs sit to their
  // left at x 12, y 15/37/59. The loop's 3 must match both arrays.
  const std::pair<const char *, const char *> leds[] = {
      {"ChannelOneLED", "CH 1"}, {"ChannelTwoLED", "CH 2"}, {"StatusLED", "STATUS"}};
  // Holds the addresses of the parts' LED fields, so the loop can store each new label straight
  // into its field.
  QLabel **targets[] = {&p.ChannelOneLED, &p.ChannelTwoLED, &p.StatusLED};
  for (int i = 0; i < 3; ++i) {
    QLabel *cap = caption_label(p.LEDFrame, QString::fromLatin1(leds[i].second), QRect(26, 12 + i * 22, 60, 16));
    QFont f = cap->font();
    f.setPointSize(8);
    f.setBold(true);
    cap->setFont(f);
    *targets[i] = named(new QLabel(p.LEDFrame), leds[i].first);
    (*targets[i])->setGeometry(12, 15 + i * 22, 10, 10);
    (*targets[i])->setAccessibleName(QString::fromLatin1(leds[i].second) + QStringLiteral(" LED"));
    cap->setBuddy(*targets[i]);
  }
  p.TopLeftLabel = named(new QLabel(area), "TopLeftLabel");
  // The logo spans x 109 to 440. The four 58-px buttons then sit at 0, 58, 116 and 174 inside a
  // 232-wide frame, ending exactly at the window edge.
  p.TopLeftLabel->setGeometry(109, 0, 331, TOP_H);
  p.TopLeftLabel->setAccessibleName(QStringLiteral("Mirvox KX7"));
  p.TopButtonsFrame = named(new QFrame(area), "TopButtonsFrame");
  p.TopButtonsFrame->setGeometry(440, 0, 232, TOP_H);
  p.MainButton = image_button(p.TopButtonsFrame, "MainButton", "Main", QRect(0, 0, 58, TOP_H));
  p.SaveButton = image_button(p.TopButtonsFrame, "SaveButton", "Save", QRect(58, 0, 58, TOP_H));
  p.StopButton = image_button(p.TopButtonsFrame, "StopButton", "Stop", QRect(116, 0, 58, TOP_H));
  p.SyncButton = image_button(p.TopButtonsFrame, "SyncButton", "Sync", QRect(174, 0, 58, TOP_H));
}

// The pages, in the order of the page enumeration, and the flows beside
// them; the first page is the tab widget.
void build_stack(KX7Main &w, KX7MainParts &p, QWidget *area) {
  w.MainWidgetStack = named(new QStackedWidget(area), "MainWidgetStack");
  p.status = new StatusPage(&w);
  // The callback captures p by reference and shows SaveOff.gif while settings are modified,
  // SaveGrey.gif otherwise.
  p.save = new SaveFlow(w, [&p](bool modified) {
    show_widget_image(p.SaveButton, modified ? "SaveOff.gif" : "SaveGrey.gif", modified);
  }, &w);
  auto *page0 = named(new QWidget(w.MainWidgetStack), "WStackPage");
  w.MainTabs = named(new QTabWidget(page0), "MainTabs");
  // The status page supplies the first two tabs and the save flow the other three. The status flow
  // is built only after all five exist.
  w.MainTabs->addTab(p.status->arrayTab(), QStringLiteral("Array"));
  w.MainTabs->addTab(p.status->generalTab(), QStringLiteral("General"));
  w.MainTabs->addTab(p.save->startupTab(), QStringLiteral("Startup"));
  w.MainTabs->addTab(p.save->buzzerTab(), QStringLiteral("Buzzer"));
  w.MainTabs->addTab(p.save->raidUnitTab(), QStringLiteral("Raid Unit"));
  p.status_flow = new StatusFlow(w, p.status, w.MainTabs, {}, &w);
  p.about = new AboutPage;
  p.copy_page = new CopyPage;
  p.email = new EmailPage(w);
  p.firmware_page = new FirmwarePage;
  // Stack indices follow this list: 0 tabs, 1 channel, 2 about, 3 copy, 4 e-mail, 5 firmware.
  // SaveButton_clicked compares currentIndex() with page values, so reordering breaks it.
  const QList<QWidget *> pages = {page0, p.status->channelPage(), p.about, p.copy_page, p.email, p.firmware_page};
  for (QWidget *page : pages) w.MainWidgetStack->addWidget(page);
}

void build_flows(KX7Main &w, KX7MainParts &p) {
  CopyFlow::Window window;
  // Both lambdas read the widgets each time they are called. The copy flow therefore sees the
  // Startup copy type and the Raid Unit percent as currently shown, saved or not.
  window.copy_type_shown = [&p] { return p.save->startupTab()->comboBoxImageCopyType->currentIndex(); };
  window.percent_shown = [&p] { return p.save->raidUnitTab()->percent(); };
  window.record_last_image = [&w, &p] {
    p.last_image_time = QDateTime::currentDateTime();
    w.writeAppConfigFile();
  };
  p.copy = new CopyFlow(w, p.copy_page, std::move(window), nullptr, &w);
  // The LED timer waits while the unit is upgraded.
  p.firmware = new FirmwareFlow(w, p.firmware_page, [&p](bool on) {
    if (on)
      p.led_timer.start(p.ledPeriod());
    else
      p.led_timer.stop();
  }, {}, &w);
  p.logs = new LogsMenu(w, &w);
  p.logs->build(w.logsMenu);
}

// The body takes the height below the menu bar and the top row.
void lay_out(KX7Main &w, KX7MainParts &p) {
  // Heights come from size, widths from WINDOW_W. With a 22-px menu bar the body is 395 - 22 - 81
  // = 292 high.
  const int menu_h = w.menuBar()->sizeHint().height();
  const QSize size = QSize(WINDOW_W, WINDOW_H).expandedTo(w.minimumSizeHint());
  // The pages sit at fixed places: a window stretched or maximised would
  // only add a grey void around them, so it keeps its size.
  w.setFixedSize(size);
  w.setWindowFlag(Qt::WindowMaximizeButtonHint, false);
  const int body_h = size.height() - menu_h - TOP_H;
  // The logo column is 150 wide, and the stack fills the remaining 522. The tabs and the channel
  // properties are inset 2 px each side: 518 by body_h - 4.
  p.LeftFrameLogo->setGeometry(0, TOP_H, LEFT_W, body_h);
  w.MainWidgetStack->setGeometry(LEFT_W, TOP_H, WINDOW_W - LEFT_W, body_h);
  w.MainTabs->setGeometry(2, 2, WINDOW_W - LEFT_W - 4, body_h - 4);
  p.status->TabChProp->setGeometry(2, 2, WINDOW_W - LEFT_W - 4, body_h - 4);
}

// The four image buttons get the same text as tooltip and accessible description. The Help actions
// get their status tips from HelpLinks.
void describe_frame(KX7Main &w, KX7MainParts &p) {
  const std::pair<QWidget *, const char *> buttons[] = {
      {p.MainButton, "Back to the unit's status and settings"},
      {p.SaveButton, "Save the changed settings"},
      {p.StopButton, "Stop, pause or go on with the mirror copy"},
      {p.SyncButton, "Copy the active drive to the other drive"},
  };
  for (const auto &[button, tip] : buttons) {
    button->setToolTip(QString::fromLatin1(tip));
    button->setAccessibleDescription(QString::fromLatin1(tip));
  }
  HelpLinks::describe({w.helpHelp_TopicsAction, w.helpRegister_ProductAction, w.helpTechnical_SupportAction});
}

void connect_signals(KX7Main &w, KX7MainParts &p) {
  const std::pair<QAction *, void (KX7Main::*)()> actions[] = {
      {w.fileExitAction, &KX7Main::exitKX7App},
      {w.toolsRestore_All_Factory_DefaultsAction, &KX7Main::toolsRestore_All_Factory_DefaultsAction_activated},
      {w.toolsUpgrade_FirmwareAction, &KX7Main::toolsUpgrade_FirmwareAction_activated},
      {w.toolsE_MailConfigureAction, &KX7Main::toolsE_MailConfigureAction_activated},
      {w.toolsE_MailSend_TestMessageAction, &KX7Main::toolsE_MailSend_TestMessageAction_activated},
      {w.helpHelp_TopicsAction, &KX7Main::helpHelp_TopicsAction_activated},
      {w.helpRegister_ProductAction, &KX7Main::helpRegister_ProductAction_activated},
      {w.helpTechnical_SupportAction, &KX7Main::helpTechnical_SupportAction_activated},
      {w.helpAbout_PlevixAction, &KX7Main::helpAbout_PlevixAction_activated},
  };
  // Every menu action's triggered signal goes to its slot on the window.
  for (const auto &[action, slot] : actions) QObject::connect(action, &QAction::triggered, &w, slot);
  // Image buttons answer a click on their item, or Enter on it.
  const std::pair<QListWidget *, void (KX7Main::*)()> buttons[] = {
      {p.MainButton, &KX7Main::MainButton_clicked},
      {p.SaveButton, &KX7Main::SaveButton_clicked},
      {p.StopButton, &KX7Main::StopButton_clicked},
      {p.SyncButton, &KX7Main::SyncButton_clicked},
  };
  // Both signals are connected, so a mouse click and Enter on the item both reach the same slot.
  for (const auto &[button, slot] : buttons) {
    QObject::connect(button, &QListWidget::itemClicked, &w, slot);
    QObject::connect(button, &QListWidget::itemActivated, &w, slot);
  }
  QObject::connect(p.status, &StatusPage::channelChosen, &w, &KX7Main::displayChannelProperties);
  QObject::connect(p.email, &EmailPage::testEmailWanted, &w, &KX7Main::sendTestEmail);
  QObject::connect(w.MainTabs, &QTabWidget::currentChanged, &w, &KX7Main::MainTabs_currentChanged);
  // Being single-shot, the LED timer fires setLEDS once per start(). Polling goes on only if
  // something starts it again.
  QObject::connect(&p.led_timer, &QTimer::timeout, &w, &KX7Main::setLEDS);
  p.led_timer.setSingleShot(true);
}

}  // namespace

// Widgets only: the images come with the first view and init, by when
// the helper thread has drawn them.
void KX7Main::buildWindow() {
  // The order matters. Menus come first because build_flows fills logsMenu and connect_signals
  // uses the actions. LeftFrameLogo must exist before the help links and lay_out. The stack comes
  // before the flows, which use its tabs and copy page. Connections come last, once every object
  // exists.
  KX7MainParts &p = *parts_;
  setObjectName(QStringLiteral("KX7Main"));
  build_menus(*this);
  p.centralWidgetArea = named(new QWidget(this), "centralWidget");
  setCentralWidget(p.centralWidgetArea);
  build_top_area(p, p.centralWidgetArea);
  p.LeftFrameLogo = named(new QLabel(p.centralWidgetArea), "LeftFrameLogo");
  p.LeftFrameLogo->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  p.help = std::make_unique<HelpLinks>(*this, this);
  p.help->buildLinks(p.LeftFrameLogo);
  build_stack(*this, p, p.centralWidgetArea);
  build_flows(*this, p);
  lay_out(*this, p);
  describe_frame(*this, p);
  connect_signals(*this, p);
}

}  // namespace kx7::gui
