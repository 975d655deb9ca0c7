// KX7Main, the graphical program's one window: the frame around the pages.
// It runs the start-up checks, owns the one device record and every
// exchange's timer (LEDs, copy progress, pending copy), the image buttons,
// the menus and the page switching (setView); the pages (status display,
// settings tabs, copy, e-mail and firmware pages) are classes of their own.
#pragma once

#include <QDateTime>
#include <QMainWindow>
#include <QMovie>
#include <QString>
#include <QTimer>
#include <functional>

#include "base/version.h"
#include "dialogs.h"
#include "firmware/flash-upgrade.h"
#include "firmware/ftp-functions.h"
#include "link/kx7.h"
#include "logs/device-logs.h"
#include "page-host.h"
#include "pages.h"
#include "unit/unit-state.h"

class QAction;
class QFrame;
class QLabel;
class QListWidget;
class QMenu;
class QStackedWidget;
class QTabWidget;
class QWidget;

namespace kx7::gui {

class BuzzerTab;
class CopyPage;
class EmailPage;
class FirmwarePage;
class RaidUnitTab;
class SaveFlow;
class SettingsTab;
class StartupTab;
class StatusPage;

// How start-up ended; anything but ok means the window is never shown.
enum class startup_result { ok, not_root, no_installation, no_unit };

class KX7Main : public QMainWindow, public PageHost {
  Q_OBJECT

 public:
  // The LED timer's period, by transport.
  static constexpr int LED_MS_FILE = 1000;
  static constexpr int LED_MS_SERIAL = 5000;
  static constexpr const char *VERSION_TEXT = KX7APP_VERSION;
  // The copy timer: every poll of a copy followed, and the first poll of
  // one the window started, or joined running.
  static constexpr int COPY_POLL_MS = 1000;
  static constexpr int COPY_FIRST_POLL_MS = 3000;
  static constexpr int COPY_JOINED_FIRST_POLL_MS = 2000;
  // The pending timer, while the unit waits to start a copy.
  static constexpr int PENDING_POLL_MS = 1000;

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
  virtual void setView(page shown, int tab = TAB_NONE);
  virtual void loadArrayInfoIntoArrayTab();
  virtual void displayChannelProperties(int channel);
  virtual void loadGeneralKX7InfoIntoGeneralTab();
  virtual void loadStartupBuzzerRaidunitConfig();
  virtual void setTopMenusEnabled(bool enabled);
  virtual void setLEDOnLabel(QLabel *label, int state);
  // The Logs menu (kx7main-logs.cpp): a device log is read from the unit
  // first; the viewer runs on its own, a mail is sent by a child while the
  // window waits without freezing.
  virtual void showLog(log_id id);
  virtual void clearOneLog(log_id id);
  virtual void sendLogInEmail(log_id id);
  // Firmware upgrade (kx7main-firmware.cpp): 0 with the downloaded HEX
  // file's path, else -1; the upgrade's result, 0 done, 1 cancelled, -1 failed.
  virtual int getFWHexFileFromFTP(QString *path);
  virtual int upgradeFirmware(const QString &path, flash_unit_state *state = nullptr);

  // The page host.
  _kx7info *record() override { return &record_; }
  int readForView(int sub) override;
  Button ask(const Box &box) override;
  const QString &productName() const override { return product_name_; }
  bool debugMode() const override { return debug_mode_; }

  // State the other flows and the tests look at.
  bool configModified() const { return config_modified_; }
  bool copyInProgress() const { return copy_in_progress_; }
  int firmwareUpgradeState() const { return firmware_state_; }
  // The firmware upgrade sets this while it runs; every timer slot then
  // waits, so no exchange slips in between two flash blocks.
  void setFirmwareUpgradeState(int state) { firmware_state_ = state; }
  const QDateTime &lastImageTime() const { return last_image_time_; }
  int lastStack() const { return last_stack_; }
  QTimer *ledTimer() { return &led_timer_; }
  QTimer *copyTimer() { return &copy_timer_; }
  QTimer *pendingTimer() { return &pending_timer_; }
  QMovie *redAnimation() { return &red_anim_; }
  QMovie *orangeAnimation() { return &orange_anim_; }
  QMovie *greenAnimation() { return &green_anim_; }
  // How long an upgrade waits while the unit erases; tests and benchmarks
  // shorten it.
  void setEraseWaitMs(int ms) { erase_wait_ms_ = ms; }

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
  void MainTabs_currentChanged(int index);
  void MainButton_clicked();
  void SaveButton_clicked();
  void toolsRestore_All_Factory_DefaultsAction_activated();
  void SyncButton_clicked();
  void StopButton_clicked();
  void toolsE_MailConfigureAction_activated();
  void toolsE_MailSend_TestMessageAction_activated();
  void toolsUpgrade_FirmwareAction_activated();
  // The test mail: the e-mail page's fields while it shows, else the saved options.
  void sendTestEmail();
  void helpHelp_TopicsAction_activated();

  // The eighteen log actions.
  void logsApplication_LogViewAction_activated() { showLog(LOG_APPLICATION); }
  void logsApplication_LogEmailAction_activated() { sendLogInEmail(LOG_APPLICATION); }
  void logsApplication_LogClearAction_activated() { clearOneLog(LOG_APPLICATION); }
  void logsCopyCompare_LogViewAction_activated() { showLog(LOG_COPY_COMPARE); }
  void logsCopyCompare_LogE_MailAction_activated() { sendLogInEmail(LOG_COPY_COMPARE); }
  void logsCopyCompare_LogClearAction_activated() { clearOneLog(LOG_COPY_COMPARE); }
  void logsEvent_LogViewAction_activated() { showLog(LOG_EVENT); }
  void logsEvent_LogE_MailAction_activated() { sendLogInEmail(LOG_EVENT); }
  void logsEvent_LogClearAction_activated() { clearOneLog(LOG_EVENT); }
  void logsWrite_LogViewAction_activated() { showLog(LOG_WRITE); }
  void logsWrite_LogE_MailAction_activated() { sendLogInEmail(LOG_WRITE); }
  void logsWrite_LogClearAction_activated() { clearOneLog(LOG_WRITE); }
  void logsHost_Error_LogViewAction_activated() { showLog(LOG_HOST_ERROR); }
  void logsHost_Error_LogE_MailAction_activated() { sendLogInEmail(LOG_HOST_ERROR); }
  void logsHost_Error_LogClearAction_activated() { clearOneLog(LOG_HOST_ERROR); }
  void logsChannel_Error_Lognew_itemAction_activated() { showLog(LOG_CHANNEL_ERROR); }
  void logsChannel_Error_LogE_MailAction_activated() { sendLogInEmail(LOG_CHANNEL_ERROR); }
  void logsChannel_Error_LogClearAction_activated() { clearOneLog(LOG_CHANNEL_ERROR); }

 protected:
  void closeEvent(QCloseEvent *event) override;
  void paintEvent(QPaintEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 public:
  // Widgets of the frame, by their object names.
  QWidget *centralWidgetArea = nullptr;
  QFrame *LEDFrame = nullptr;
  QLabel *ChannelOneLED = nullptr;
  QLabel *ChannelTwoLED = nullptr;
  QLabel *StatusLED = nullptr;
  QLabel *TopLeftLabel = nullptr;
  QFrame *TopButtonsFrame = nullptr;
  QListWidget *MainButton = nullptr;
  QListWidget *SaveButton = nullptr;
  QListWidget *StopButton = nullptr;
  QListWidget *SyncButton = nullptr;
  QLabel *LeftFrameLogo = nullptr;
  QListWidget *WebLinkUserGuide = nullptr;
  QListWidget *WebLinkOtherProds = nullptr;
  QListWidget *WebLinkOrvaneMain = nullptr;
  QListWidget *WebLinkAboutOrvane = nullptr;
  QStackedWidget *MainWidgetStack = nullptr;
  QTabWidget *MainTabs = nullptr;
  // The About page.
  QLabel *pixmapLabel1 = nullptr;
  QLabel *VersionTextLabel = nullptr;

  // Menus and actions.
  QMenu *fileMenu = nullptr;
  QMenu *logsMenu = nullptr;
  QMenu *toolsMenu = nullptr;
  QMenu *helpMenu = nullptr;
  QAction *fileExitAction = nullptr;
  QAction *toolsRestore_All_Factory_DefaultsAction = nullptr;
  QAction *toolsUpgrade_FirmwareAction = nullptr;
  QAction *toolsE_MailConfigureAction = nullptr;
  QAction *toolsE_MailSend_TestMessageAction = nullptr;
  QAction *helpHelp_TopicsAction = nullptr;
  QAction *helpRegister_ProductAction = nullptr;
  QAction *helpTechnical_SupportAction = nullptr;
  QAction *helpAbout_PlevixAction = nullptr;

 private:
  // Layout (kx7main-layout.cpp).
  void buildWindow();
  void layOut();
  void showFixedImages();
  void buildTopArea(QWidget *area);
  void buildLeftFrame(QWidget *area);
  void buildStack(QWidget *area);
  QWidget *buildAboutPage();
  void buildMenus();
  void connectSignals();
  QListWidget *imageButton(QWidget *parent, const char *name, const char *accessible, const QRect &geometry);
  void buildLogsMenu();

  // Web pages and the frame's tips (kx7main-help.cpp).
  // Opens the page the named link or action stands for; warns at once
  // when no browser starts.
  void openWebPage(const char *object_name);
  // Tooltips of the image buttons and links: what each does or opens.
  void describeFrame();

  // Start-up (kx7main.cpp): the checks and the unit's buffers, then, once
  // the widgets are built, the first view.
  void startUnit();
  void init();
  void destroy();
  startup_result startupChecks();
  void startFollowingCopy(int first_poll_ms);
  // A copy already running when the window finds it.
  void joinRunningCopy();
  // What the first view does not need, done right after the first paint:
  // the product icon (window icon and About page; drawn at once if About
  // opens before) and selectable values.
  void afterFirstPaint();
  void showProductIcon();
  void setButtonsForView(page shown, int tab);

  // Timer slots defer while another slot or a box runs, or while a
  // firmware upgrade runs: true when the caller must re-arm and return.
  bool timerSlotMustWait() const;
  int ledPeriod() const;

  // Mirror copy (kx7main-copy.cpp): Stop's question on the copy page; the
  // copy page opened for a copy the LED read found started elsewhere; the
  // status on show refreshed from that read.
  void stopOrPauseCopy();
  bool followingCopy() const;
  void followUnit(const unit_state &s);

  // Firmware upgrade (kx7main-firmware.cpp, kx7main-ftp.cpp).
  void runFirmwareUpgradeFlow();
  QString chooseHexFile(const unit_state &s);
  void runConfirmedUpgrade(const QString &path);
  flash_callbacks firmwareCallbacks(const QString &path);
  bool firmwareCancelRequested();
  void showFlashError(const char *message);
  void reportUpgrade(int result, bool unvalidated);
  void cancelFirmwareUpgrade();
  // A step of the flow, unless the user has cancelled it.
  void setFirmwarePhase(int state);
  bool upgradeCancelled() const;
  // A download's child, waited for in a local event loop (each look calls
  // tick), then kept or refused by the core's rules.
  int waitForDownload(ftp_download *download, const std::function<void()> &tick = {});

  // Settings tabs (kx7main-settings.cpp): whether they hold a change to
  // save, in the flag and the Save button.
  void showConfigModified(bool modified);

  Dialogs *dialogs_;
  std::function<void()> unit_found_;
  _kx7info record_{};
  startup_result startup_ = startup_result::ok;
  QString product_name_;
  bool copy_in_progress_ = false;
  bool stopped_by_user_ = false;
  int firmware_state_ = 0;
  bool config_modified_ = false;
  bool debug_mode_ = false;
  QDateTime last_image_time_;
  QMovie red_anim_;
  QMovie orange_anim_;
  QMovie green_anim_;
  QMovie backup_anim_;
  QTimer copy_timer_;
  QTimer led_timer_;
  QTimer pending_timer_;
  QApplication *app_ = nullptr;
  int last_stack_ = -1;
  int busy_ = 0;  // open boxes and running timer slots
  // Set only from startUnit to the first view: the record holds buffers
  // read a moment before, which that view uses instead of asking again
  // (after a write of the configuration, it is read again).
  bool fresh_config_ = false;
  bool fresh_array_ = false;
  bool first_paint_ = true;
  int erase_wait_ms_ = ERASE_WAIT_MS;
  int shown_channel_ = 0;  // the channel whose properties page was filled last

  StatusPage *status_ = nullptr;
  StartupTab *startup_tab_ = nullptr;
  BuzzerTab *buzzer_tab_ = nullptr;
  RaidUnitTab *raid_unit_tab_ = nullptr;
  SettingsTab *settings_tabs_[3] = {};
  SaveFlow *save_flow_ = nullptr;
  CopyPage *copy_page_ = nullptr;
  EmailPage *email_page_ = nullptr;
  FirmwarePage *firmware_page_ = nullptr;
};

}  // namespace kx7::gui
