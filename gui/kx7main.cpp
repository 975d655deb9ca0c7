// KX7Main's life: start-up checks, page switching with its button and menu
// states, the timer guard, the broken-mirror question and the exit flow.
#include "kx7main-parts.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>

#include "app-font.h"
#include "app/app-config.h"
#include "app/app-log.h"
#include "app/data-file.h"
#include "app/paths.h"
#include "busy-scope.h"
#include "copy-flow.h"
#include "copy-page.h"
#include "firmware-flow.h"
#include "firmware-page.h"
#include "form.h"
#include "images.h"
#include "link/unit-name.h"
#include "status-page.h"
#include "unit/settings-write.h"
#include "unit/unit-state.h"

namespace kx7::gui {

namespace {

constexpr int MIRROR_CHECK_MS = 100;

}  // namespace

KX7Main::KX7Main(Dialogs *dialogs, QWidget *parent, std::function<void()> unit_found)
    : QMainWindow(parent), dialogs_(dialogs), unit_found_(std::move(unit_found)), parts_(std::make_unique<Parts>()) {
  build_images();
  // The first view's images; the unit state may change some of them.
  draw_ahead({"topnav_rightspacer.bmp", "Mirvox_KX7_Logo-9.24.05.gif", "Orvane-MirvoxKX7FrameLogo-9.29.05.gif",
              "GreyLed.gif", "SyncOff.gif", "StopGrey.gif", "SaveGrey.gif", "MainGrey.gif", "UserGuideOff.gif",
              "WebOrvaneOtherProdOff.gif", "WebMainOrvaneOff.gif", "WebOrvaneAboutOff.gif"});
  // The unit first: while its exchanges wait on the device, the helper
  // thread loads the fonts the widgets need next.
  startUnit();
  // Helvetica as the font configuration matched it (app-font.h), for the
  // application and for this window, whose font was fixed when it was made.
  // The image helper has matched it while the unit answered.
  const QFont font(app_font_family(), APP_FONT_POINTS);
  QApplication::setFont(font);
  setFont(font);
  buildWindow();
  languageChange();
  connectSignals();
  init();
}

KX7Main::~KX7Main() { destroy(); }

void KX7Main::setMainQApplication(QApplication *app) { app_ = app; }

// The menu entry keeps its own words and shortcut; the unit's product
// type, when known, is what its tip says.
void KX7Main::languageChange() {
  setWindowTitle(product_name_.isEmpty() ? QString::fromLatin1(PRODUCT_NAME) : product_name_);
  const QString about = QStringLiteral("About ") +
                        (product_name_.isEmpty() ? QString::fromLatin1(PRODUCT_NAME) : product_name_.trimmed());
  helpAbout_PlevixAction->setToolTip(about);
  helpAbout_PlevixAction->setStatusTip(about);
}

// Each refusal is a critical box; the application log gets those past the
// root check, which runs before the data directory is known to be ours.
startup_result KX7Main::startupChecks() {
  struct Refusal {
    startup_result result;
    const char *caption, *text;
    bool logged;
  };
  static const Refusal refusals[] = {
      {startup_result::not_root, "Non root user", "You must be logged in as root to use this application", false},
      {startup_result::no_installation, "Finding Install Directory",
       "There's an error with your installation. Unable to find config file", true},
      {startup_result::no_unit, "KX7 Application", "Unable to find KX7 unit. Application will close.", true},
  };
  const Refusal *refused = nullptr;
  if (!is_root_user())
    refused = &refusals[0];
  else if (readAppConfigFile() != 0)
    refused = &refusals[1];
  else if (kx7_find_adapter(&record_) != 0)
    refused = &refusals[2];
  if (refused == nullptr) return startup_result::ok;
  QString text = QString::fromLatin1(refused->text);
  // A named unit that does not answer: the box says which and why first.
  const std::string &named = unit_search_failure();
  if (refused->result == startup_result::no_unit && !named.empty()) {
    text = QString::fromLocal8Bit(named.c_str()) + QStringLiteral("\n") + text;
    write_kx7_app_log(refused->caption, named.c_str());
  }
  dialogs_->show(this, {QMessageBox::Critical, QString::fromLatin1(refused->caption), text});
  if (refused->logged) write_kx7_app_log(refused->caption, refused->text);
  return refused->result;
}

void KX7Main::startUnit() {
  startup_ = startupChecks();
  if (startup_ != startup_result::ok) return;
  if (unit_found_) unit_found_();
  product_name_ = QString::fromLatin1(decode_unit_state(&record_).product_field.c_str());
  write_kx7_app_log(product_name_.toLatin1().constData(), "Application Started");
  debug_mode_ = checkDebugMode();
  // The search has just read the configuration: the first view shows it.
  // Outside debug mode every start copies the whole drive again, by the
  // write rule every settings change follows (a fresh read under the lock,
  // written only when it differs).
  fresh_config_ = read_config_once(&record_) == 0;
  const bool whole_drive = fresh_config_ && held_settings(&record_)[setting_id::copy_percent] == WHOLE_DRIVE_PERCENT;
  if (!debug_mode_ && !whole_drive) {
    setting_changes whole_drive_change;
    whole_drive_change.add(setting_id::copy_percent, WHOLE_DRIVE_PERCENT);
    fresh_config_ = write_settings(&record_, whole_drive_change, "KX7App Start-up").ok();
  }
  fresh_array_ = read_buffers(&record_, BUFF_ARRAY) == 0;
}

void KX7Main::init() {
  if (startup_ != startup_result::ok) return;
  initAnimations();
  if (QStatusBar *bar = findChild<QStatusBar *>()) delete bar;
  led_timer_.start(ledPeriod());
  parts_->status->listBoxCh3Header->hide();
  parts_->status->textLabelChl3Drive->hide();
  config_modified_ = false;
  VersionTextLabel->setText(QStringLiteral("Version ") + QString::fromLatin1(VERSION_TEXT));
  VersionTextLabel->setToolTip(QString::fromStdString(versions_text("KX7App")));
  showFixedImages();
  // Off until the first LED tick reads the unit.
  for (QLabel *led : {ChannelOneLED, ChannelTwoLED, StatusLED}) setLEDOnLabel(led, 0);
  // The first view shows the buffers startUnit read.
  const bool copy_running = fresh_array_ && decode_unit_state(&record_).copy_running;
  setView(page::main_tabs, TAB_ARRAY);
  fresh_config_ = fresh_array_ = false;
  if (!copy_running) {
    QTimer::singleShot(MIRROR_CHECK_MS, this, &KX7Main::checkMirrorBroken);
    return;
  }
  parts_->copy->joinRunningCopy();
}

void KX7Main::paintEvent(QPaintEvent *event) {
  QMainWindow::paintEvent(event);
  if (first_paint_) {
    first_paint_ = false;
    QTimer::singleShot(0, this, &KX7Main::afterFirstPaint);
  }
}

void KX7Main::afterFirstPaint() {
  showProductIcon();
  make_values_selectable(this);
}

void KX7Main::showProductIcon() {
  if (!pixmapLabel1->pixmap().isNull()) return;
  const QPixmap &icon = image("kx7.gif");
  setWindowIcon(QIcon(icon));
  pixmapLabel1->setPixmap(icon);
}

void KX7Main::destroy() {
  wait_for_images();
  led_timer_.stop();
  if (startup_ == startup_result::ok) write_kx7_app_log(product_name_.toLatin1().constData(), "Application Closing");
}

int KX7Main::readAppConfigFile() {
  // The installation is judged as the console judges it; a time that
  // cannot be read (a runaway file) is only no time.
  if (check_install_directory() != 0) return -1;
  int64_t when = 0;
  if (read_last_image_time(&when) == 0) last_image_time_ = QDateTime::fromSecsSinceEpoch(when);
  return 0;
}

int KX7Main::writeAppConfigFile() {
  return write_last_image_time(last_image_time_.isValid() ? last_image_time_.toSecsSinceEpoch() : 0);
}

bool KX7Main::checkDebugMode() {
  const std::string path = data_path("Debug.txt");
  return !path.empty() && check_file_exist(path.c_str()) != 0;
}

void KX7Main::initAnimations() {
  const std::pair<QMovie *, const char *> movies[] = {{&red_anim_, "RedAnim.gif"},
                                                      {&orange_anim_, "OrangeAnim.gif"},
                                                      {&green_anim_, "GreenAnim.gif"},
                                                      {parts_->copy->animation(), "BackupAnim.gif"}};
  for (const auto &[movie, file] : movies) {
    // A missing file leaves an invalid movie, which shows nothing.
    movie->setFileName(QString::fromStdString(data_path("images", file)));
  }
  parts_->copy_page->textLabelRebuildBackupAnimation->setMovie(parts_->copy->animation());
}

void KX7Main::changeWidgetAppearance(QWidget *w, const char *image_name, bool enabled) {
  QPalette pal = w->palette();
  const QBrush brush(image(image_name));
  pal.setBrush(QPalette::Base, brush);
  pal.setBrush(QPalette::Window, brush);
  w->setPalette(pal);
  w->setAutoFillBackground(true);
  w->setProperty("kx7image", QString::fromLatin1(image_name));
  w->setEnabled(enabled);
  w->show();
}

void KX7Main::setTopMenusEnabled(bool enabled) {
  for (QMenu *menu : {logsMenu, toolsMenu, helpMenu}) menu->menuAction()->setEnabled(enabled);
}

// The first page refills its tabs when it comes back from another page;
// any other page drops the settings' edits unsaved.
void KX7Main::setView(page shown, int tab) {
  if (shown == page::main_tabs) {
    if (last_stack_ != static_cast<int>(page::main_tabs)) loadStartupBuzzerRaidunitConfig();
    setTopMenusEnabled(true);
    if (tab == TAB_ARRAY) loadArrayInfoIntoArrayTab();
    if (tab == TAB_GENERAL) loadGeneralKX7InfoIntoGeneralTab();
  } else {
    setTopMenusEnabled(false);
    config_modified_ = false;
  }
  setButtonsForView(shown, tab);
  if (shown == page::about) showProductIcon();
  last_stack_ = static_cast<int>(shown);
  MainWidgetStack->setCurrentIndex(last_stack_);
  if (shown == page::main_tabs && tab >= TAB_ARRAY && tab <= TAB_RAID_UNIT && MainTabs->currentIndex() != tab) {
    const QSignalBlocker quiet(MainTabs);
    MainTabs->setCurrentIndex(tab);
  }
  parts_->status->forgetHover();
}

void KX7Main::setButtonsForView(page shown, int tab) {
  if (shown == page::main_tabs) {
    if (tab < TAB_ARRAY || tab > TAB_RAID_UNIT) return;
    changeWidgetAppearance(SyncButton, "SyncOff.gif", true);
    changeWidgetAppearance(StopButton, "StopGrey.gif", false);
    changeWidgetAppearance(SaveButton, config_modified_ ? "SaveOff.gif" : "SaveGrey.gif", config_modified_);
    changeWidgetAppearance(MainButton, "MainGrey.gif", false);
    changeWidgetAppearance(WebLinkUserGuide, "UserGuideOff.gif", true);
    changeWidgetAppearance(WebLinkOtherProds, "WebOrvaneOtherProdOff.gif", true);
    changeWidgetAppearance(WebLinkOrvaneMain, "WebMainOrvaneOff.gif", true);
    changeWidgetAppearance(WebLinkAboutOrvane, "WebOrvaneAboutOff.gif", true);
    return;
  }
  changeWidgetAppearance(SaveButton, "SaveGrey.gif", false);
  // Channel properties opened from its header box, About and e-mail are
  // pages one browses; the copy and firmware pages are work under way.
  const bool browsing = (shown == page::channel_properties && tab == TAB_CHANNEL_OPENED) || shown == page::about ||
                        shown == page::email;
  const bool working = shown == page::copy || shown == page::firmware;
  if (browsing) {
    changeWidgetAppearance(SyncButton, "SyncOff.gif", true);
    changeWidgetAppearance(StopButton, "StopGrey.gif", false);
    changeWidgetAppearance(MainButton, "MainOff.gif", true);
    if (shown == page::email) changeWidgetAppearance(SaveButton, "SaveOff.gif", true);
  } else if (working) {
    changeWidgetAppearance(SyncButton, "SyncGrey.gif", false);
    changeWidgetAppearance(StopButton, "StopOff.gif", true);
    changeWidgetAppearance(MainButton, "MainGrey.gif", false);
    // Stop is what the keyboard may want next on a page of work under way.
    StopButton->setFocus();
  }
  if (browsing || working)
    for (QWidget *link : {WebLinkUserGuide, WebLinkOtherProds, WebLinkOrvaneMain, WebLinkAboutOrvane}) link->hide();
}

void KX7Main::MainButton_clicked() { setView(page::main_tabs, TAB_ARRAY); }

void KX7Main::MainTabs_currentChanged(int index) { setView(page::main_tabs, index); }

int KX7Main::readForView(int sub) {
  if ((sub == BUFF_CONFIG && fresh_config_) || (sub == BUFF_ARRAY && fresh_array_)) return 0;
  return read_buffers(&record_, sub);
}

int KX7Main::ledPeriod() const { return record_.transport == TRANSPORT_SERIAL ? LED_MS_SERIAL : LED_MS_FILE; }

bool KX7Main::timerSlotMustWait() const { return parts_->firmware->state() != FW_NONE || busy_ > 0; }

Button KX7Main::ask(const Box &box) {
  const BusyScope busy(busy_);
  return dialogs_->show(this, box);
}

QString KX7Main::openFile(const QString &caption, const QString &dir, const QString &filter) {
  const BusyScope busy(busy_);
  return dialogs_->open_file(this, caption, dir, filter);
}

// The question follows the unit's mirror bytes: a copy cannot mend a
// failed or missing drive, which the Array tab shows instead.
void KX7Main::checkMirrorBroken() {
  if (timerSlotMustWait()) {
    QTimer::singleShot(MIRROR_CHECK_MS, this, &KX7Main::checkMirrorBroken);
    return;
  }
  const BusyScope busy(busy_);
  if (read_buffers(&record_, BUFF_ARRAY) != 0) return;
  const unit_state s = decode_unit_state(&record_);
  if (s.mirror_mode && s.data_identical) return;
  const Button answer =
      ask({QMessageBox::Question, QStringLiteral("Mirror Drives"),
           QStringLiteral("Your Primary and Mirror Drives are not identical. Do you want to copy the drives now?"),
           QMessageBox::Yes | QMessageBox::No, QMessageBox::No, QMessageBox::No});
  if (answer == QMessageBox::Yes) SyncButton_clicked();
}

void KX7Main::exitKX7App() {
  if (parts_->copy->copyInProgress()) {
    const Button answer = ask({QMessageBox::Question, QStringLiteral("Confirm Exit"),
                               QStringLiteral("A Mirror Copy is in progress.\n"
                                              "Closing this program will NOT abort the Background Copy.\n"
                                              "Exit now?"),
                               QMessageBox::Yes | QMessageBox::No, QMessageBox::No, QMessageBox::No});
    if (answer != QMessageBox::Yes) return;
  }
  if (parts_->firmware->state() == FW_NONE) {
    QCoreApplication::exit(0);
    return;
  }
  const int saved = parts_->firmware->state();
  parts_->firmware->setState(FW_DIALOG_OPEN);
  ask({QMessageBox::Information, product_name_,
       QStringLiteral("A firmware upgrade is in progress.\nYou must first cancel or finish\n"
                      "the firmware upgrade before closing this program."),
       QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok});
  parts_->firmware->setState(saved);
}

void KX7Main::closeEvent(QCloseEvent *event) {
  // The window closes only when the application ends.
  event->ignore();
  exitKX7App();
}

// Image buttons: Enter or Space on a focused button presses it.
bool KX7Main::eventFilter(QObject *watched, QEvent *event) {
  auto *box = qobject_cast<QListWidget *>(watched);
  if (box != nullptr && event->type() == QEvent::KeyPress && box->count() == 1) {
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
      emit box->itemClicked(box->item(0));
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

// The About page.
void KX7Main::helpAbout_PlevixAction_activated() { setView(page::about); }

}  // namespace kx7::gui
