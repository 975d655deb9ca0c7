// The window's widgets at their fixed places, its menus and its signal
// connections. Object names are the ones the flows and tests use.
#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimeEdit>

#include "app/app-config.h"
#include "images.h"
#include "kx7main.h"

namespace kx7 {

namespace {

constexpr int WINDOW_W = 672;
constexpr int WINDOW_H = 395;
constexpr int TOP_H = 81;
constexpr int LEFT_W = 150;
const QColor NAVY(0, 0, 103);

template <class W>
W *named(W *w, const char *name) {
  w->setObjectName(QString::fromLatin1(name));
  return w;
}

QLabel *caption_label(QWidget *parent, const QString &text, const QRect &at) {
  auto *label = new QLabel(text, parent);
  label->setGeometry(at);
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, NAVY);
  label->setPalette(pal);
  return label;
}

// A read-only value with its caption; the caption names it for screen readers.
QLabel *value_row(QWidget *page, const char *name, const QString &caption, int x, int y, int caption_w,
                  int value_w) {
  QLabel *cap = caption_label(page, caption, QRect(x, y, caption_w, 20));
  auto *value = named(new QLabel(page), name);
  value->setGeometry(x + caption_w + 6, y, value_w, 20);
  value->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  value->setAccessibleName(QString(caption).remove(QLatin1Char(':')));
  cap->setBuddy(value);
  return value;
}

// A field the user edits, reachable by its caption's shortcut and named by it.
template <class F>
F *field_row(QWidget *page, F *field, const char *name, const QString &caption, int y, int field_w = 130) {
  QLabel *cap = caption_label(page, caption, QRect(12, y, 230, 24));
  cap->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  named(field, name);
  field->setGeometry(250, y, field_w, 24);
  field->setAccessibleName(QString(caption).remove(QLatin1Char(':')));
  cap->setBuddy(field);
  return field;
}

QComboBox *combo(QWidget *page, const char *name, const QString &caption, int y, const QStringList &items) {
  auto *box = field_row(page, new QComboBox(page), name, caption, y);
  box->addItems(items);
  return box;
}

QSpinBox *spin(QWidget *page, const char *name, const QString &caption, int y, int lo, int hi) {
  auto *box = field_row(page, new QSpinBox(page), name, caption, y, 70);
  box->setRange(lo, hi);
  box->setSingleStep(1);
  return box;
}

QLabel *header(QWidget *page, const QString &text) {
  QLabel *label = caption_label(page, text, QRect(12, 6, 490, 22));
  QFont f = label->font();
  f.setBold(true);
  label->setFont(f);
  return label;
}

QPushButton *restore_button(QWidget *page, const char *name) {
  auto *button = named(new QPushButton(QStringLiteral("Restore\nDefaults"), page), name);
  button->setIcon(QIcon(gui::image("RestoreDefaultsOn.gif")));
  button->setIconSize(QSize(40, 40));
  button->setGeometry(400, 190, 110, 52);
  button->setAccessibleName(QStringLiteral("Restore Defaults"));
  return button;
}

QListWidget *channel_box(QWidget *page, const char *name, const QString &text, int y) {
  auto *box = named(new QListWidget(page), name);
  box->setGeometry(12, y, 150, 22);
  box->setFrameShape(QFrame::NoFrame);
  box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  box->setSelectionMode(QAbstractItemView::NoSelection);
  box->setCursor(Qt::PointingHandCursor);
  box->addItem(text);
  box->item(0)->setForeground(NAVY);
  box->setAccessibleName(text);
  box->setAccessibleDescription(QStringLiteral("Opens the channel's properties"));
  QPalette pal = box->palette();
  pal.setColor(QPalette::Base, page->palette().color(QPalette::Window));
  box->setPalette(pal);
  return box;
}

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
  layOut();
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
  TabChProp->setGeometry(2, 2, WINDOW_W - LEFT_W - 4, body_h - 4);
}

void KX7Main::showFixedImages() {
  changeWidgetAppearance(LEDFrame, "topnav_rightspacer.bmp", true);
  changeWidgetAppearance(TopButtonsFrame, "topnav_rightspacer.bmp", true);
  TopLeftLabel->setPixmap(gui::image("Mirvox_KX7_Logo-9.24.05.gif"));
  LeftFrameLogo->setPixmap(gui::image("Orvane-MirvoxKX7FrameLogo-9.29.05.gif"));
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
  auto *page0 = named(new QWidget(MainWidgetStack), "WStackPage");
  MainTabs = named(new QTabWidget(page0), "MainTabs");
  MainTabs->addTab(buildArrayTab(), QStringLiteral("Array"));
  MainTabs->addTab(buildGeneralTab(), QStringLiteral("General"));
  MainTabs->addTab(buildStartupTab(), QStringLiteral("Startup"));
  MainTabs->addTab(buildBuzzerTab(), QStringLiteral("Buzzer"));
  MainTabs->addTab(buildRaidUnitTab(), QStringLiteral("Raid Unit"));
  MainWidgetStack->addWidget(page0);
  MainWidgetStack->addWidget(buildChannelPage());
  MainWidgetStack->addWidget(buildAboutPage());
  MainWidgetStack->addWidget(buildCopyPage());
  MainWidgetStack->addWidget(buildEmailPage());
  MainWidgetStack->addWidget(buildFirmwarePage());
}

QWidget *KX7Main::buildArrayTab() {
  auto *tab = named(new QWidget, "ArrayTab");
  textLabelArrayType = value_row(tab, "textLabelArrayType", QStringLiteral("Array Type:"), 12, 12, 110, 370);
  textLabelArrayStatus = value_row(tab, "textLabelArrayStatus", QStringLiteral("Array Status:"), 12, 36, 110, 370);
  textLabelMirrorStatus =
      value_row(tab, "textLabelMirrorStatus", QStringLiteral("Mirror Status:"), 12, 60, 110, 370);
  listBoxCh1Header = channel_box(tab, "listBoxCh1Header", QStringLiteral("Channel 1 (R/W):"), 100);
  listBoxCh2Header = channel_box(tab, "listBoxCh2Header", QStringLiteral("Channel 2 (W/O):"), 128);
  listBoxCh3Header = channel_box(tab, "listBoxCh3Header", QStringLiteral("Channel 3"), 156);
  const std::pair<QLabel **, const char *> drives[] = {
      {&textLabelChl1Drive, "textLabelChl1Drive"},
      {&textLabelChl2Drive, "textLabelChl2Drive"},
      {&textLabelChl3Drive, "textLabelChl3Drive"}};
  for (int i = 0; i < 3; ++i) {
    *drives[i].first = named(new QLabel(tab), drives[i].second);
    (*drives[i].first)->setGeometry(168, 100 + i * 28, 330, 22);
    (*drives[i].first)->setAccessibleName(QStringLiteral("Channel %1 drive").arg(i + 1));
  }
  return tab;
}

QWidget *KX7Main::buildGeneralTab() {
  auto *tab = named(new QWidget, "GeneralTab");
  textLabelProductType = value_row(tab, "textLabelProductType", QStringLiteral("Product Type:"), 12, 10, 150, 320);
  textLabelKX7SerNum = value_row(tab, "textLabelKX7SerNum", QStringLiteral("Serial Number:"), 12, 34, 150, 320);
  textLabelFirmwareBase =
      value_row(tab, "textLabelFirmwareBase", QStringLiteral("Firmware Level - Base:"), 12, 58, 150, 80);
  textLabelFirmwareUpgrade =
      value_row(tab, "textLabelFirmwareUpgrade", QStringLiteral("Upgrade:"), 260, 58, 60, 80);
  textLabelFPGABase = value_row(tab, "textLabelFPGABase", QStringLiteral("FPGA Code Level - Base:"), 12, 82, 150, 80);
  textLabelFPGAUpgrade = value_row(tab, "textLabelFPGAUpgrade", QStringLiteral("Upgrade:"), 260, 82, 60, 80);
  textLabelHostType = value_row(tab, "textLabelHostType", QStringLiteral("Host Type:"), 12, 106, 150, 320);
  textLabelConnectionType =
      value_row(tab, "textLabelConnectionType", QStringLiteral("Connection Type:"), 12, 130, 150, 320);
  textLabelFirmwareUpgrade->setAccessibleName(QStringLiteral("Firmware Level - Upgrade"));
  textLabelFPGAUpgrade->setAccessibleName(QStringLiteral("FPGA Code Level - Upgrade"));
  return tab;
}

QWidget *KX7Main::buildStartupTab() {
  auto *tab = named(new QWidget, "StartupTab");
  header(tab, QStringLiteral("To Change Startup Options, Choose Values and Click on Save"));
  comboBoxLogInfo = combo(tab, "comboBoxLogInfo", QStringLiteral("&Log Information:"), 40,
                          {QStringLiteral("Disabled"), QStringLiteral("Enabled")});
  comboBoxSerPortBaudRate = combo(tab, "comboBoxSerPortBaudRate", QStringLiteral("Serial &Port Baud Rate:"), 70,
                                  {QStringLiteral("9600"), QStringLiteral("19200"), QStringLiteral("38400")});
  comboBoxImageCopyType = combo(tab, "comboBoxImageCopyType", QStringLiteral("&Image Copy Type:"), 100,
                                {QStringLiteral("Full"), QStringLiteral("Block")});
  QStringList delays{QStringLiteral("No Delay"), QStringLiteral("1 Second")};
  for (int s = 2; s <= 10; ++s) delays << QStringLiteral("%1 Seconds").arg(s);
  comboBoxLazyDriveExtraDelay =
      combo(tab, "comboBoxLazyDriveExtraDelay", QStringLiteral("Lazy &Drive Extra Delay:"), 130, delays);
  RestoreStartupDefaultsButton = restore_button(tab, "RestoreStartupDefaultsButton");
  return tab;
}

QWidget *KX7Main::buildBuzzerTab() {
  auto *tab = named(new QWidget, "BuzzerTab");
  header(tab, QStringLiteral("To Change Options, Choose Values and Click on Save"));
  const QStringList beep_times{QStringLiteral("1 Second"), QStringLiteral("2 Seconds"), QStringLiteral("5 Seconds"),
                               QStringLiteral("10 Seconds")};
  const QStringList enabled{QStringLiteral("Disabled"), QStringLiteral("Enabled")};
  comboBoxBuzzerModeCtr = combo(tab, "comboBoxBuzzerModeCtr", QStringLiteral("Buzzer &Mode Control:"), 34,
                                {QStringLiteral("Disable"), QStringLiteral("Beep Continously"),
                                 QStringLiteral("Beep On/Off")});
  comboBoxBeepOnTime = combo(tab, "comboBoxBeepOnTime", QStringLiteral("Beep O&n Time:"), 62, beep_times);
  comboBoxBeepOffTime = combo(tab, "comboBoxBeepOffTime", QStringLiteral("Beep O&ff Time:"), 90, beep_times);
  comboBoxBeepStartIfSingleMode = combo(tab, "comboBoxBeepStartIfSingleMode",
                                        QStringLiteral("Beep at Start if &Single Mode:"), 118, enabled);
  comboBoxBeepStartIfFail =
      combo(tab, "comboBoxBeepStartIfFail", QStringLiteral("Beep at Start if Drive F&ails:"), 146, enabled);
  QStringList minutes{QStringLiteral("Disabled"), QStringLiteral("1 Minute")};
  for (int m = 2; m <= 6; ++m) minutes << QStringLiteral("%1 Minutes").arg(m);
  textLabelTimeBuzzerOffAtStart =
      combo(tab, "textLabelTimeBuzzerOffAtStart", QStringLiteral("&Time Buzzer Off At Start:"), 174, minutes);
  RestoreBuzzerDefaultsButton = restore_button(tab, "RestoreBuzzerDefaultsButton");
  return tab;
}

QWidget *KX7Main::buildRaidUnitTab() {
  auto *tab = named(new QWidget, "RaidUnitTab");
  header(tab, QStringLiteral("To Change Options, Choose Values and Click on Save"));
  spinBoxPercentCopy =
      spin(tab, "spinBoxPercentCopy", QStringLiteral("&Percent of Drive Capacity to Copy:"), 40, 0, 100);
  textLabelPercentCopyHeader = tab->findChildren<QLabel *>().last();
  textLabelPercentCopyHeader->setObjectName(QStringLiteral("textLabelPercentCopyHeader"));
  textLabelTotalCopySize = value_row(tab, "textLabelTotalCopySize", QStringLiteral("Total Copy Size:"), 148, 70, 96, 120);
  textLabelTotalCopySize->setText(QStringLiteral("XXX.X GB"));
  spinBoxRejectCountLevel =
      spin(tab, "spinBoxRejectCountLevel", QStringLiteral("Re&ject Count Level:"), 100, 0, 100);
  spinBoxRbldReleaseTime =
      spin(tab, "spinBoxRbldReleaseTime", QStringLiteral("Re&build Release Time:"), 130, 0, 255);
  RestoreRaidUnitDefaultsButton = restore_button(tab, "RestoreRaidUnitDefaultsButton");
  return tab;
}

QWidget *KX7Main::buildChannelPage() {
  auto *page = named(new QWidget(MainWidgetStack), "WStackPage_2");
  TabChProp = named(new QTabWidget(page), "TabChProp");
  auto *tab = named(new QWidget, "PropertiesTab");
  textLabelChPropHeader = named(new QLabel(QStringLiteral("Channel ? Properties"), tab), "textLabelChPropHeader");
  textLabelChPropHeader->setGeometry(12, 8, 300, 24);
  QFont f = textLabelChPropHeader->font();
  f.setBold(true);
  f.setPointSize(12);
  textLabelChPropHeader->setFont(f);
  textLabelModelNum = value_row(tab, "textLabelModelNum", QStringLiteral("Model Number:"), 12, 44, 120, 360);
  textLabelSerNum = value_row(tab, "textLabelSerNum", QStringLiteral("Serial Number:"), 12, 70, 120, 360);
  textLabelCapacityG = value_row(tab, "textLabelCapacityG", QStringLiteral("Capacity (GB):"), 12, 96, 120, 360);
  textLabelErrCtr = value_row(tab, "textLabelErrCtr", QStringLiteral("Error Counter:"), 12, 122, 120, 360);
  TabChProp->addTab(tab, QStringLiteral("Properties"));
  return page;
}

QWidget *KX7Main::buildAboutPage() {
  auto *page = named(new QWidget(MainWidgetStack), "WStackPage_3");
  pixmapLabel1 = named(new QLabel(page), "pixmapLabel1");
  pixmapLabel1->setGeometry(20, 20, 48, 48);
  pixmapLabel1->setAccessibleName(QStringLiteral("Mirvox KX7"));
  auto *title = caption_label(page, QString::fromLatin1(PRODUCT_NAME), QRect(84, 20, 400, 24));
  QFont f = title->font();
  f.setBold(true);
  f.setPointSize(13);
  title->setFont(f);
  VersionTextLabel = named(new QLabel(page), "VersionTextLabel");
  VersionTextLabel->setGeometry(84, 46, 300, 20);
  const char *lines[] = {"Orvane Storage Systems", "Mirroring controllers and host software",
                         "Technical support: support@orvane.example", "Web: www.orvane.example"};
  for (int i = 0; i < 4; ++i) caption_label(page, QString::fromLatin1(lines[i]), QRect(84, 90 + i * 22, 400, 20));
  return page;
}

QWidget *KX7Main::buildCopyPage() {
  auto *page = named(new QWidget(MainWidgetStack), "WStackPage_4");
  textLabelRebuildHeader = named(new QLabel(page), "textLabelRebuildHeader");
  textLabelRebuildHeader->setGeometry(20, 14, 480, 24);
  QFont f = textLabelRebuildHeader->font();
  f.setBold(true);
  f.setPointSize(12);
  textLabelRebuildHeader->setFont(f);
  textLabelRebuildBackupAnimation = named(new QLabel(page), "textLabelRebuildBackupAnimation");
  textLabelRebuildBackupAnimation->setGeometry(20, 50, 160, 48);
  textLabelRebuildBackupAnimation->setAccessibleName(QStringLiteral("Copy animation"));
  textLabelRebuildTimeRemaining = named(new QLabel(page), "textLabelRebuildTimeRemaining");
  textLabelRebuildTimeRemaining->setGeometry(190, 64, 310, 22);
  progressBarRebuild = named(new QProgressBar(page), "progressBarRebuild");
  progressBarRebuild->setGeometry(20, 120, 480, 24);
  progressBarRebuild->setRange(0, 100);
  progressBarRebuild->setAccessibleName(QStringLiteral("Copy progress"));
  textLabelTotalCompleted = named(new QLabel(page), "textLabelTotalCompleted");
  textLabelTotalCompleted->setGeometry(20, 152, 480, 22);
  return page;
}

QWidget *KX7Main::buildEmailPage() {
  auto *page = named(new QWidget(MainWidgetStack), "WStackPage_5");
  header(page, QStringLiteral("E-Mail Configuration Setup"));
  lineEditToEmailAddress = field_row(page, new QLineEdit(page), "lineEditToEmailAddress",
                                     QStringLiteral("E-Mail Address to:"), 34, 240);
  lineEditFromEmailAddress = field_row(page, new QLineEdit(page), "lineEditFromEmailAddress",
                                       QStringLiteral("E-Mail Address from:"), 62, 240);
  lineEditSMTPHost = field_row(page, new QLineEdit(page), "lineEditSMTPHost", QStringLiteral("SMTP Host:"), 90, 240);
  lineEditEmailSubject = field_row(page, new QLineEdit(page), "lineEditEmailSubject",
                                   QStringLiteral("E-Mail Subject:"), 118, 240);
  auto *group = new QGroupBox(QStringLiteral("E-Mail Interval"), page);
  group->setGeometry(12, 150, 380, 120);
  radioButtonSendEmailOnceAfterFailure = named(
      new QRadioButton(QStringLiteral("Only After Drive Failure"), group), "radioButtonSendEmailOnceAfterFailure");
  radioButtonSendEmailOnceAfterFailure->setGeometry(10, 22, 300, 22);
  radioButtonSendEmailAtIntervals = named(new QRadioButton(QStringLiteral("After Drive Failure and at Intervals"), group),
                                          "radioButtonSendEmailAtIntervals");
  radioButtonSendEmailAtIntervals->setGeometry(10, 46, 300, 22);
  comboBoxEmailInterval = named(new QComboBox(group), "comboBoxEmailInterval");
  comboBoxEmailInterval->addItems({QStringLiteral("Disabled"), QStringLiteral("Every 1 Hour"),
                                   QStringLiteral("Every 2 Hours"), QStringLiteral("Every 3 Hours"),
                                   QStringLiteral("Every 6 Hours"), QStringLiteral("Every 12 Hours"),
                                   QStringLiteral("Daily")});
  comboBoxEmailInterval->setGeometry(30, 74, 150, 24);
  comboBoxEmailInterval->setAccessibleName(QStringLiteral("E-Mail Interval"));
  timeEditEmailTime = named(new QTimeEdit(group), "timeEditEmailTime");
  timeEditEmailTime->setGeometry(190, 74, 110, 24);
  timeEditEmailTime->setAccessibleName(QStringLiteral("Daily time"));
  TestEmailButton = named(new QPushButton(QStringLiteral("Send\nTest\nEmail"), page), "TestEmailButton");
  TestEmailButton->setGeometry(410, 170, 90, 70);
  setTabOrder(lineEditToEmailAddress, lineEditFromEmailAddress);
  setTabOrder(lineEditFromEmailAddress, lineEditSMTPHost);
  setTabOrder(lineEditSMTPHost, lineEditEmailSubject);
  return page;
}

QWidget *KX7Main::buildFirmwarePage() {
  auto *page = named(new QWidget(MainWidgetStack), "WStackPage_6");
  txtLblFirmUpHeader = named(new QLabel(QStringLiteral("Firmware Upgrade"), page), "txtLblFirmUpHeader");
  txtLblFirmUpHeader->setGeometry(20, 14, 480, 24);
  QFont f = txtLblFirmUpHeader->font();
  f.setBold(true);
  f.setPointSize(12);
  txtLblFirmUpHeader->setFont(f);
  progressBarFirmUpgr = named(new QProgressBar(page), "progressBarFirmUpgr");
  progressBarFirmUpgr->setGeometry(20, 80, 480, 24);
  progressBarFirmUpgr->setRange(0, 100);
  progressBarFirmUpgr->setAccessibleName(QStringLiteral("Firmware upgrade progress"));
  txtLblFirmUpMsg = named(new QLabel(page), "txtLblFirmUpMsg");
  txtLblFirmUpMsg->setGeometry(20, 120, 480, 44);
  txtLblFirmUpMsg->setWordWrap(true);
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
  struct LogMenu {
    const char *title, *view, *mail, *clear;
  };
  static const LogMenu logs[] = {
      {"Application Log", "logsApplication_LogViewAction", "logsApplication_LogEmailAction",
       "logsApplication_LogClearAction"},
      {"Copy/Compare Log", "logsCopyCompare_LogViewAction", "logsCopyCompare_LogE_MailAction",
       "logsCopyCompare_LogClearAction"},
      {"Event Log", "logsEvent_LogViewAction", "logsEvent_LogE_MailAction", "logsEvent_LogClearAction"},
      {"Write Log", "logsWrite_LogViewAction", "logsWrite_LogE_MailAction", "logsWrite_LogClearAction"},
      {"Host Error Log", "logsHost_Error_LogViewAction", "logsHost_Error_LogE_MailAction",
       "logsHost_Error_LogClearAction"},
      {"Channel Error Log", "logsChannel_Error_Lognew_itemAction", "logsChannel_Error_LogE_MailAction",
       "logsChannel_Error_LogClearAction"},
  };
  for (const LogMenu &log : logs) {
    QMenu *sub = logsMenu->addMenu(QString::fromLatin1(log.title));
    // Viewing, mailing and clearing the logs come with the log screens.
    for (const auto &[name, text] : {std::pair{log.view, "View"}, {log.mail, "E-Mail"}, {log.clear, "Clear"}}) {
      QAction *a = action(sub, name, QString::fromLatin1(text));
      a->setEnabled(false);
      a->setToolTip(QStringLiteral("Not available yet"));
    }
  }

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
  // The upgrade, mail and help pages come with their own screens.
  for (QAction *a : {toolsUpgrade_FirmwareAction, toolsE_MailConfigureAction, toolsE_MailSend_TestMessageAction,
                     helpHelp_TopicsAction, helpRegister_ProductAction, helpTechnical_SupportAction}) {
    a->setEnabled(false);
    a->setToolTip(QStringLiteral("Not available yet"));
  }
}

void KX7Main::connectSignals() {
  connect(fileExitAction, &QAction::triggered, this, &KX7Main::exitKX7App);
  connect(toolsRestore_All_Factory_DefaultsAction, &QAction::triggered, this,
          &KX7Main::toolsRestore_All_Factory_DefaultsAction_activated);
  connect(toolsUpgrade_FirmwareAction, &QAction::triggered, this, &KX7Main::toolsUpgrade_FirmwareAction_activated);
  connect(toolsE_MailConfigureAction, &QAction::triggered, this, &KX7Main::toolsE_MailConfigureAction_activated);
  connect(toolsE_MailSend_TestMessageAction, &QAction::triggered, this,
          &KX7Main::toolsE_MailSend_TestMessageAction_activated);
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
  connect(listBoxCh1Header, &QListWidget::itemClicked, this, &KX7Main::listBoxCh1Header_clicked);
  connect(listBoxCh2Header, &QListWidget::itemClicked, this, &KX7Main::listBoxCh2Header_clicked);
  for (QListWidget *box : {listBoxCh1Header, listBoxCh2Header}) {
    box->installEventFilter(this);
    box->viewport()->installEventFilter(this);
  }
  connect(MainTabs, &QTabWidget::currentChanged, this, &KX7Main::MainTabs_currentChanged);

  for (QComboBox *box : {comboBoxLogInfo, comboBoxSerPortBaudRate, comboBoxLazyDriveExtraDelay, comboBoxBuzzerModeCtr,
                         comboBoxBeepOnTime, comboBoxBeepOffTime, comboBoxBeepStartIfSingleMode,
                         comboBoxBeepStartIfFail, textLabelTimeBuzzerOffAtStart})
    connect(box, &QComboBox::activated, this, &KX7Main::configOptionChanged);
  connect(comboBoxImageCopyType, &QComboBox::activated, this, &KX7Main::comboBoxImageCopyType_activated);
  connect(spinBoxRejectCountLevel, &QSpinBox::valueChanged, this, &KX7Main::configOptionChanged);
  connect(spinBoxRbldReleaseTime, &QSpinBox::valueChanged, this, &KX7Main::configOptionChanged);
  connect(spinBoxPercentCopy, &QSpinBox::valueChanged, this, &KX7Main::spinBoxPercentCopy_valueChanged);
  connect(RestoreStartupDefaultsButton, &QPushButton::clicked, this, &KX7Main::RestoreStartupDefaultsButton_clicked);
  connect(RestoreBuzzerDefaultsButton, &QPushButton::clicked, this, &KX7Main::RestoreBuzzerDefaultsButton_clicked);
  connect(RestoreRaidUnitDefaultsButton, &QPushButton::clicked, this,
          &KX7Main::RestoreRaidUnitDefaultsButton_clicked);
  connect(TestEmailButton, &QPushButton::clicked, this, &KX7Main::TestEmailButton_clicked);

  connect(&copy_timer_, &QTimer::timeout, this, &KX7Main::updateImageBackup);
  connect(&led_timer_, &QTimer::timeout, this, &KX7Main::setLEDS);
  connect(&pending_timer_, &QTimer::timeout, this, &KX7Main::rbldPendingWaitingForScan);
  for (QTimer *t : {&copy_timer_, &led_timer_, &pending_timer_}) t->setSingleShot(true);
}

}  // namespace kx7
