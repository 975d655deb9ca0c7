// KX7Main, the graphical program's one window: the frame around the pages.
// It runs the start-up checks, owns the one device record, the LED timer,
// the image buttons, the menus and the page switching (setView). The pages
// (status display, settings tabs, copy, e-mail and firmware pages) and the
// flows that drive them (copy, firmware upgrade, Logs menu, web links) are
// classes of their own; the window's operations of theirs are forwards.
#pragma once

#include <QDateTime>
#include <QMainWindow>
#include <QMovie>
#include <QTimer>
#include <functional>
#include <memory>

#include "base/version.h"
#include "firmware/flash-upgrade.h"
#include "logs/device-logs.h"
#include "page-host.h"
#include "unit/unit-state.h"

class QAction;
class QFrame;
class QLabel;
class QListWidget;
class QMenu;
class QStackedWidget;
class QTabWidget;

namespace kx7::gui {

class BuzzerTab;
class EmailPage;
class RaidUnitTab;
class SaveFlow;
class SettingsTab;
class StartupTab;

// How start-up ended; anything but ok means the window is never shown.
enum class startup_result { ok, not_root, no_installation, no_unit };

class KX7Main : public QMainWindow, public PageHost {
  Q_OBJECT

 public:
  // The LED timer's period, by transport.
  static constexpr int LED_MS_FILE = 1000;
  static constexpr int LED_MS_SERIAL = 5000;
  static constexpr const char *VERSION_TEXT = KX7APP_VERSION;

  // unit_found runs right after the unit search succeeds, before any other
  // exchange: the seam through which tests make the unit fail at start-up.
  explicit KX7Main(Dialogs *dialogs, QWidget *parent = nullptr, std::function<void()> unit_found = {});
  ~KX7Main() override;

  startup_result startupResult() const { return startup_; }

  // Operations of the window (plain functions, as designed).
  virtual void setMainQApplication(QApplication *app);
  virtual void initAnimations();
  virtual int readAppConfigFile();
  virtual int writeAppConfigFile();
  virtual bool checkDebugMode();
  void setView(page shown, int tab = TAB_NONE) override;
  virtual void loadArrayInfoIntoArrayTab();
  virtual void displayChannelProperties(int channel);
  virtual void loadGeneralKX7InfoIntoGeneralTab();
  virtual void loadStartupBuzzerRaidunitConfig();
  virtual void setTopMenusEnabled(bool enabled);
  virtual void setLEDOnLabel(QLabel *label, int state);
  virtual void showLog(log_id id);
  virtual void clearOneLog(log_id id);
  virtual void sendLogInEmail(log_id id);
  virtual int getFWHexFileFromFTP(QString *path);
  virtual int upgradeFirmware(const QString &path, flash_unit_state *state = nullptr);

  // The page host.
  _kx7info *record() override { return &record_; }
  int readForView(int sub) override;
  Button ask(const Box &box) override;
  QString openFile(const QString &caption, const QString &dir, const QString &filter) override;
  const QString &productName() const override { return product_name_; }
  bool debugMode() const override { return debug_mode_; }
  int lastStack() const override { return last_stack_; }
  bool timerSlotMustWait() const override;

  // State the flows and the tests look at.
  bool configModified() const { return config_modified_; }
  bool copyInProgress() const;
  int firmwareUpgradeState() const;
  void setFirmwareUpgradeState(int state);
  const QDateTime &lastImageTime() const { return last_image_time_; }
  QTimer *ledTimer() { return &led_timer_; }
  QTimer *copyTimer();
  QTimer *pendingTimer();
  QMovie *redAnimation() { return &red_anim_; }
  QMovie *orangeAnimation() { return &orange_anim_; }
  QMovie *greenAnimation() { return &green_anim_; }
  void setEraseWaitMs(int ms);

 public slots:
  void languageChange();
  void checkMirrorBroken();
  void exitKX7App();
  void changeWidgetAppearance(QWidget *w, const char *image, bool enabled);
  void configOptionChanged();
  void rbldPendingWaitingForScan();
  void updateImageBackup();
  void setLEDS();
  void WebLinkOrvaneMain_clicked();
  void WebLinkOtherProds_clicked();
  void WebLinkAboutOrvane_clicked();
  void WebLinkUserGuide_clicked();
  void helpRegister_ProductAction_activated();
  void helpTechnical_SupportAction_activated();
  void helpAbout_PlevixAction_activated();
  void helpHelp_TopicsAction_activated();
  void MainTabs_currentChanged(int index);
  void MainButton_clicked();
  void SaveButton_clicked();
  void toolsRestore_All_Factory_DefaultsAction_activated();
  void SyncButton_clicked();
  void StopButton_clicked();
  void toolsE_MailConfigureAction_activated();
  void toolsE_MailSend_TestMessageAction_activated();
  void toolsUpgrade_FirmwareAction_activated();
  void sendTestEmail();  // the e-mail page's fields while it shows, else the saved options
  // The eighteen log actions (kx7main-forwards.cpp).
  void logsApplication_LogViewAction_activated();
  void logsApplication_LogEmailAction_activated();
  void logsApplication_LogClearAction_activated();
  void logsCopyCompare_LogViewAction_activated();
  void logsCopyCompare_LogE_MailAction_activated();
  void logsCopyCompare_LogClearAction_activated();
  void logsEvent_LogViewAction_activated();
  void logsEvent_LogE_MailAction_activated();
  void logsEvent_LogClearAction_activated();
  void logsWrite_LogViewAction_activated();
  void logsWrite_LogE_MailAction_activated();
  void logsWrite_LogClearAction_activated();
  void logsHost_Error_LogViewAction_activated();
  void logsHost_Error_LogE_MailAction_activated();
  void logsHost_Error_LogClearAction_activated();
  void logsChannel_Error_Lognew_itemAction_activated();
  void logsChannel_Error_LogE_MailAction_activated();
  void logsChannel_Error_LogClearAction_activated();

 protected:
  void closeEvent(QCloseEvent *event) override;
  void paintEvent(QPaintEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;
  int &busyCount() override { return busy_; }

 public:
  // Widgets of the frame, by their object names.
  QWidget *centralWidgetArea = nullptr;
  QFrame *LEDFrame = nullptr, *TopButtonsFrame = nullptr;
  QLabel *ChannelOneLED = nullptr, *ChannelTwoLED = nullptr, *StatusLED = nullptr, *TopLeftLabel = nullptr;
  QListWidget *MainButton = nullptr, *SaveButton = nullptr, *StopButton = nullptr, *SyncButton = nullptr;
  QLabel *LeftFrameLogo = nullptr;
  QListWidget *WebLinkUserGuide = nullptr, *WebLinkOtherProds = nullptr, *WebLinkOrvaneMain = nullptr,
              *WebLinkAboutOrvane = nullptr;
  QStackedWidget *MainWidgetStack = nullptr;
  QTabWidget *MainTabs = nullptr;
  QLabel *pixmapLabel1 = nullptr, *VersionTextLabel = nullptr;  // the About page
  // Menus and actions.
  QMenu *fileMenu = nullptr, *logsMenu = nullptr, *toolsMenu = nullptr, *helpMenu = nullptr;
  QAction *fileExitAction = nullptr, *toolsRestore_All_Factory_DefaultsAction = nullptr,
          *toolsUpgrade_FirmwareAction = nullptr, *toolsE_MailConfigureAction = nullptr,
          *toolsE_MailSend_TestMessageAction = nullptr, *helpHelp_TopicsAction = nullptr,
          *helpRegister_ProductAction = nullptr, *helpTechnical_SupportAction = nullptr,
          *helpAbout_PlevixAction = nullptr;

 private:
  // Layout (kx7main-layout.cpp).
  void buildWindow();
  void layOut();
  void showFixedImages();
  void buildTopArea(QWidget *area);
  void buildLeftFrame(QWidget *area);
  void buildStack(QWidget *area);
  void buildFlows();
  QWidget *buildAboutPage();
  void buildMenus();
  void connectSignals();
  QListWidget *imageButton(QWidget *parent, const char *name, const char *accessible, const QRect &geometry);
  void describeFrame();

  // Start-up (kx7main.cpp): the checks and the unit's buffers, then, once
  // the widgets are built, the first view.
  void startUnit();
  void init();
  void destroy();
  startup_result startupChecks();
  // After the first paint: the product icon and selectable values.
  void afterFirstPaint();
  void showProductIcon();
  void setButtonsForView(page shown, int tab);
  int ledPeriod() const;
  // The status on show refreshed from the LED timer's read, which also
  // opens the copy page for a copy started elsewhere (kx7main-status.cpp).
  void followUnit(const unit_state &s);

  // Settings tabs (kx7main-settings.cpp): whether they hold a change to
  // save, in the flag and the Save button.
  void showConfigModified(bool modified);

  Dialogs *dialogs_;
  std::function<void()> unit_found_;
  _kx7info record_{};
  startup_result startup_ = startup_result::ok;
  QString product_name_;
  bool config_modified_ = false;
  bool debug_mode_ = false;
  QDateTime last_image_time_;
  QMovie red_anim_, orange_anim_, green_anim_;
  QTimer led_timer_;
  QApplication *app_ = nullptr;
  int last_stack_ = -1;
  int busy_ = 0;  // open boxes and running timer slots
  // Set only from startUnit to the first view: the record holds buffers
  // read a moment before, which that view uses instead of asking again
  // (after a write of the configuration, it is read again).
  bool fresh_config_ = false;
  bool fresh_array_ = false;
  bool first_paint_ = true;
  int shown_channel_ = 0;  // the channel whose properties page was filled last

  StartupTab *startup_tab_ = nullptr;
  BuzzerTab *buzzer_tab_ = nullptr;
  RaidUnitTab *raid_unit_tab_ = nullptr;
  SettingsTab *settings_tabs_[3] = {};
  SaveFlow *save_flow_ = nullptr;
  EmailPage *email_page_ = nullptr;
  // The pages and flows of the copy, the firmware upgrade, the Logs menu
  // and the links (kx7main-parts.h).
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace kx7::gui
