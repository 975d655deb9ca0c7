// KX7Main, the graphical program's one window: start-up checks, the pages
// and tabs, the image buttons, the timers, page switching and exit
// (kx7main*.cpp), the status display and LEDs (main-status.cpp), the
// configuration tabs (config-opts.cpp) and the following of a running copy
// (copy-follow.cpp). Every exchange with the unit goes through the core on
// the one device record the window owns.
#pragma once

#include <QDateTime>
#include <QMainWindow>
#include <QMovie>
#include <QString>
#include <QTimer>
#include <ctime>
#include <functional>
#include <memory>

#include "dialogs.h"
#include "link/kx7.h"
#include "unit/copy-state.h"

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTabWidget;
class QTimeEdit;
class QWidget;

namespace kx7 {

// How start-up ended; anything but ok means the window is never shown.
enum class startup_result { ok, not_root, no_installation, no_unit };

class KX7Main : public QMainWindow {
  Q_OBJECT

 public:
  // The LED timer's period, by transport.
  static constexpr int LED_MS_FILE = 1000;
  static constexpr int LED_MS_SERIAL = 5000;
  static constexpr const char *VERSION_TEXT = "1.00.26";

  // unit_found runs right after the unit search succeeds, before any other
  // exchange: the seam through which tests make the unit fail at start-up.
  explicit KX7Main(gui::Dialogs *dialogs, QWidget *parent = nullptr, std::function<void()> unit_found = {});
  ~KX7Main() override;

  startup_result startupResult() const { return startup_; }

  // Operations of the window (plain functions, as designed).
  virtual void setMainQApplication(QApplication *app);
  virtual void initAnimations();
  virtual int readAppConfigFile();
  virtual int writeAppConfigFile();
  virtual bool checkDebugMode();
  virtual void setView(int page, int tab);
  virtual void loadArrayInfoIntoArrayTab();
  virtual void displayChannelProperties(int channel);
  virtual void loadGeneralKX7InfoIntoGeneralTab();
  virtual void loadStartupBuzzerRaidunitConfig();
  virtual int getStartupOptionsFromKX7();
  virtual int getBuzzerOptionsFromKX7();
  virtual int getRaidUnitOptionsFromKX7();
  virtual void setTopMenusEnabled(bool enabled);
  virtual void resetRebuilScreen();
  virtual QString getTimeRemaining(unsigned long long done, unsigned long long total);
  virtual void setLEDOnLabel(QLabel *label, int state);

  // State the other flows and the tests look at.
  bool configModified() const { return config_modified_; }
  bool debugMode() const { return debug_mode_; }
  bool copyInProgress() const { return copy_in_progress_; }
  int firmwareUpgradeState() const { return firmware_state_; }
  // The firmware upgrade sets this while it runs; every timer slot then
  // waits, so no exchange slips in between two flash blocks.
  void setFirmwareUpgradeState(int state) { firmware_state_ = state; }
  const QDateTime &lastImageTime() const { return last_image_time_; }
  const QString &productName() const { return product_name_; }
  int lastStack() const { return last_stack_; }
  _kx7info *record() { return &record_; }
  QTimer *ledTimer() { return &led_timer_; }
  QTimer *copyTimer() { return &copy_timer_; }
  QTimer *pendingTimer() { return &pending_timer_; }
  QMovie *redAnimation() { return &red_anim_; }
  QMovie *orangeAnimation() { return &orange_anim_; }
  QMovie *greenAnimation() { return &green_anim_; }
  QMovie *backupAnimation() { return &backup_anim_; }

 public slots:
  void languageChange();
  void checkMirrorBroken();
  void exitKX7App();
  void changeWidgetAppearance(QWidget *w, const char *image, bool enabled);
  void checkMousePosition();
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
  void listBoxCh1Header_clicked(QListWidgetItem *item);
  void listBoxCh2Header_clicked(QListWidgetItem *item);
  void MainTabs_currentChanged(int index);
  void MainButton_clicked();
  void comboBoxImageCopyType_activated(int index);
  void SaveButton_clicked();
  void spinBoxPercentCopy_valueChanged(int value);
  void RestoreStartupDefaultsButton_clicked();
  void RestoreBuzzerDefaultsButton_clicked();
  void RestoreRaidUnitDefaultsButton_clicked();
  void toolsRestore_All_Factory_DefaultsAction_activated();
  void SyncButton_clicked();
  void StopButton_clicked();
  void toolsE_MailConfigureAction_activated();
  void toolsE_MailSend_TestMessageAction_activated();
  void toolsUpgrade_FirmwareAction_activated();
  void TestEmailButton_clicked();

 protected:
  void closeEvent(QCloseEvent *event) override;
  void paintEvent(QPaintEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 public:
  // Widgets, by their object names.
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

  // Array tab.
  QLabel *textLabelArrayType = nullptr;
  QLabel *textLabelArrayStatus = nullptr;
  QLabel *textLabelMirrorStatus = nullptr;
  QListWidget *listBoxCh1Header = nullptr;
  QListWidget *listBoxCh2Header = nullptr;
  QListWidget *listBoxCh3Header = nullptr;
  QLabel *textLabelChl1Drive = nullptr;
  QLabel *textLabelChl2Drive = nullptr;
  QLabel *textLabelChl3Drive = nullptr;
  // General tab.
  QLabel *textLabelProductType = nullptr;
  QLabel *textLabelKX7SerNum = nullptr;
  QLabel *textLabelFirmwareBase = nullptr;
  QLabel *textLabelFirmwareUpgrade = nullptr;
  QLabel *textLabelFPGABase = nullptr;
  QLabel *textLabelFPGAUpgrade = nullptr;
  QLabel *textLabelHostType = nullptr;
  QLabel *textLabelConnectionType = nullptr;
  // Startup, Buzzer and Raid Unit tabs.
  QComboBox *comboBoxLogInfo = nullptr;
  QComboBox *comboBoxSerPortBaudRate = nullptr;
  QComboBox *comboBoxImageCopyType = nullptr;
  QComboBox *comboBoxLazyDriveExtraDelay = nullptr;
  QComboBox *comboBoxBuzzerModeCtr = nullptr;
  QComboBox *comboBoxBeepOnTime = nullptr;
  QComboBox *comboBoxBeepOffTime = nullptr;
  QComboBox *comboBoxBeepStartIfSingleMode = nullptr;
  QComboBox *comboBoxBeepStartIfFail = nullptr;
  QComboBox *textLabelTimeBuzzerOffAtStart = nullptr;
  QLabel *textLabelPercentCopyHeader = nullptr;
  QSpinBox *spinBoxPercentCopy = nullptr;
  QLabel *textLabelTotalCopySize = nullptr;
  QSpinBox *spinBoxRejectCountLevel = nullptr;
  QSpinBox *spinBoxRbldReleaseTime = nullptr;
  QPushButton *RestoreStartupDefaultsButton = nullptr;
  QPushButton *RestoreBuzzerDefaultsButton = nullptr;
  QPushButton *RestoreRaidUnitDefaultsButton = nullptr;
  // Page 1: channel properties.
  QTabWidget *TabChProp = nullptr;
  QLabel *textLabelChPropHeader = nullptr;
  QLabel *textLabelModelNum = nullptr;
  QLabel *textLabelSerNum = nullptr;
  QLabel *textLabelCapacityG = nullptr;
  QLabel *textLabelErrCtr = nullptr;
  // Page 2: About.
  QLabel *pixmapLabel1 = nullptr;
  QLabel *VersionTextLabel = nullptr;
  // Page 3: copy progress.
  QLabel *textLabelRebuildHeader = nullptr;
  QLabel *textLabelRebuildBackupAnimation = nullptr;
  QLabel *textLabelRebuildTimeRemaining = nullptr;
  QProgressBar *progressBarRebuild = nullptr;
  QLabel *textLabelTotalCompleted = nullptr;
  // Page 4: e-mail configuration.
  QLineEdit *lineEditToEmailAddress = nullptr;
  QLineEdit *lineEditFromEmailAddress = nullptr;
  QLineEdit *lineEditSMTPHost = nullptr;
  QLineEdit *lineEditEmailSubject = nullptr;
  QRadioButton *radioButtonSendEmailOnceAfterFailure = nullptr;
  QRadioButton *radioButtonSendEmailAtIntervals = nullptr;
  QComboBox *comboBoxEmailInterval = nullptr;
  QTimeEdit *timeEditEmailTime = nullptr;
  QPushButton *TestEmailButton = nullptr;
  // Page 5: firmware upgrade.
  QLabel *txtLblFirmUpHeader = nullptr;
  QProgressBar *progressBarFirmUpgr = nullptr;
  QLabel *txtLblFirmUpMsg = nullptr;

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
  // Message boxes through the seam, captioned as the flows say. While one
  // is open the timer slots wait.
  gui::Button ask(const gui::Box &box);
  void warn(const QString &caption, const QString &text);
  void notAvailableYet(const QString &what);

  // Layout (kx7main-layout.cpp).
  void buildWindow();
  void layOut();
  void showFixedImages();
  void buildTopArea(QWidget *area);
  void buildLeftFrame(QWidget *area);
  void buildStack(QWidget *area);
  QWidget *buildArrayTab();
  QWidget *buildGeneralTab();
  QWidget *buildStartupTab();
  QWidget *buildBuzzerTab();
  QWidget *buildRaidUnitTab();
  QWidget *buildChannelPage();
  QWidget *buildAboutPage();
  QWidget *buildCopyPage();
  QWidget *buildEmailPage();
  QWidget *buildFirmwarePage();
  void buildMenus();
  void connectSignals();
  QListWidget *imageButton(QWidget *parent, const char *name, const char *accessible, const QRect &geometry);

  // Start-up (kx7main.cpp): the checks and the unit's buffers, then, once
  // the widgets are built, the first view.
  void startUnit();
  void init();
  void destroy();
  startup_result startupChecks();
  void startFollowingCopy(int first_poll_ms);
  // The product icon (window icon and About page), which the first view
  // does not show: drawn right after the first paint, or when About opens
  // before it.
  void showProductIcon();

  // Timer slots defer while another slot or a box runs, or while a
  // firmware upgrade runs: true when the caller must re-arm and return.
  bool timerSlotMustWait() const;
  int ledPeriod() const;

  // A buffer for the view being filled: the one start-up has just read,
  // or a new read. Returns what read_buffers returns.
  int readForView(int sub);

  // Configuration tabs (config-opts.cpp).
  void showStartupOptions();
  void showBuzzerOptions();
  void showRaidUnitOptions();
  void showTotalCopySize();
  void setPercentCopyRow(int copy_type);
  void storeConfigWidgets(unsigned char *config) const;
  void restoreDefaults(int group, const QString &question, const QString &failure);

  gui::Dialogs *dialogs_;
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
  copy_baseline copy_baseline_;  // where following the copy began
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
  bool product_icon_pending_ = true;
  QListWidget *hovered_box_ = nullptr;
};

}  // namespace kx7
