// KX7Main, the graphical program's one window: the frame around the pages.
// It runs the start-up, owns the device record, the LEDs, the image buttons,
// the menus and the page switching (setView). Its pages and their flows are
// classes of their own (kx7main-parts.h); its operations of theirs forward.
#pragma once

#include <QMainWindow>
#include <functional>
#include <memory>

#include "firmware/flash-upgrade.h"
#include "logs/device-logs.h"
#include "page-host.h"

class QAction;
class QDateTime;
class QLabel;
class QMenu;
class QMovie;
class QStackedWidget;
class QTabWidget;
class QTimer;

namespace kx7::gui {

struct KX7MainParts;

// How start-up ended; anything but ok means the window is never shown.
enum class startup_result { ok, not_root, no_installation, no_unit };

class KX7Main : public QMainWindow, public PageHost {
  Q_OBJECT

 public:
  // The LED timer's period, by transport.
  static constexpr int LED_MS_FILE = 1000;
  static constexpr int LED_MS_SERIAL = 5000;

  // unit_found runs right after the unit search succeeds, before any other
  // exchange: the seam through which tests make the unit fail at start-up.
  explicit KX7Main(Dialogs *dialogs, QWidget *parent = nullptr, std::function<void()> unit_found = {});
  ~KX7Main() override;

  startup_result startupResult() const;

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
  _kx7info *record() override;
  int readForView(int sub) override;
  Button ask(const Box &box) override;
  QString openFile(const QString &caption, const QString &dir, const QString &filter) override;
  const QString &productName() const override;
  bool debugMode() const override;
  int lastStack() const override;
  bool timerSlotMustWait() const override;

  // State the flows and the tests look at.
  bool configModified() const;
  bool copyInProgress() const;
  int firmwareUpgradeState() const;
  void setFirmwareUpgradeState(int state);
  const QDateTime &lastImageTime() const;
  QTimer *ledTimer();
  QTimer *copyTimer();
  QTimer *pendingTimer();
  QMovie *redAnimation();
  QMovie *orangeAnimation();
  QMovie *greenAnimation();
  void setEraseWaitMs(int ms);

  // The page stack and the first page's tabs; the menus and their actions.
  QStackedWidget *MainWidgetStack = nullptr;
  QTabWidget *MainTabs = nullptr;
  QMenu *fileMenu = nullptr, *logsMenu = nullptr, *toolsMenu = nullptr, *helpMenu = nullptr;
  QAction *fileExitAction = nullptr, *toolsRestore_All_Factory_DefaultsAction = nullptr,
          *toolsUpgrade_FirmwareAction = nullptr, *toolsE_MailConfigureAction = nullptr,
          *toolsE_MailSend_TestMessageAction = nullptr, *helpHelp_TopicsAction = nullptr,
          *helpRegister_ProductAction = nullptr, *helpTechnical_SupportAction = nullptr,
          *helpAbout_PlevixAction = nullptr;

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
  // The eighteen log actions.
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
  int &busyCount() override;

 private:
  // Start-up: the unit, the widgets (kx7main-layout.cpp), the first view.
  void startUnit();
  void buildWindow();
  void init();
  void destroy();

  std::unique_ptr<KX7MainParts> parts_;
};

}  // namespace kx7::gui
