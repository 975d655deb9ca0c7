// KX7Main's life: start-up checks, page switching with its button and menu
// states, the page host's services and the exit flow.
#include "kx7main-parts.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFont>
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
#include "form.h"
#include "image-button.h"
#include "images.h"
#include "link/unit-name.h"
#include "unit/settings-write.h"
#include "unit/unit-state.h"

namespace kx7::gui {

namespace {

// Each refusal is a critical box; the application log gets those past the
// root check, which runs before the data directory is known to be ours.
startup_result startup_checks(KX7Main &w, KX7MainParts &p) {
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
  else if (w.readAppConfigFile() != 0)
    refused = &refusals[1];
  else if (kx7_find_adapter(&p.record) != 0)
    refused = &refusals[2];
  if (refused == nullptr) return startup_result::ok;
  QString text = QString::fromLatin1(refused->text);
  // A named unit that does not answer: the box says which and why first.
  const std::string &named = unit_search_failure();
  if (refused->result == startup_result::no_unit && !named.empty()) {
    text = QString::fromLocal8Bit(named.c_str()) + QStringLiteral("\n") + text;
    write_kx7_app_log(refused->caption, named.c_str());
  }
  p.dialogs->show(&w, {QMessageBox::Critical, QString::fromLatin1(refused->caption), text});
  if (refused->logged) write_kx7_app_log(refused->caption, refused->text);
  return refused->result;
}

// The image buttons and links for a view.
void show_buttons_for_view(KX7MainParts &p, page shown, int tab) {
  if (shown == page::main_tabs) {
    if (tab < TAB_ARRAY || tab > TAB_RAID_UNIT) return;
    show_widget_image(p.SyncButton, "SyncOff.gif", true);
    show_widget_image(p.StopButton, "StopGrey.gif", false);
    show_widget_image(p.SaveButton, p.save->modified() ? "SaveOff.gif" : "SaveGrey.gif", p.save->modified());
    show_widget_image(p.MainButton, "MainGrey.gif", false);
    p.help->showLinks(true);
    return;
  }
  show_widget_image(p.SaveButton, "SaveGrey.gif", false);
  // Channel properties opened from its header box, About and e-mail are
  // pages one browses; the copy and firmware pages are work under way.
  const bool browsing = (shown == page::channel_properties && tab == TAB_CHANNEL_OPENED) || shown == page::about ||
                        shown == page::email;
  const bool working = shown == page::copy || shown == page::firmware;
  if (browsing) {
    show_widget_image(p.SyncButton, "SyncOff.gif", true);
    show_widget_image(p.StopButton, "StopGrey.gif", false);
    show_widget_image(p.MainButton, "MainOff.gif", true);
    if (shown == page::email) show_widget_image(p.SaveButton, "SaveOff.gif", true);
  } else if (working) {
    show_widget_image(p.SyncButton, "SyncGrey.gif", false);
    show_widget_image(p.StopButton, "StopOff.gif", true);
    show_widget_image(p.MainButton, "MainGrey.gif", false);
    // Stop is what the keyboard may want next on a page of work under way.
    p.StopButton->setFocus();
  }
  if (browsing || working) p.help->showLinks(false);
}

void show_fixed_images(KX7MainParts &p) {
  show_widget_image(p.LEDFrame, "topnav_rightspacer.bmp", true);
  show_widget_image(p.TopButtonsFrame, "topnav_rightspacer.bmp", true);
  p.TopLeftLabel->setPixmap(image("Mirvox_KX7_Logo-9.24.05.gif"));
  p.LeftFrameLogo->setPixmap(image("Orvane-MirvoxKX7FrameLogo-9.29.05.gif"));
}

void show_product_icon(KX7Main &w, KX7MainParts &p) {
  if (p.about->showIcon()) w.setWindowIcon(QIcon(image("kx7.gif")));
}

}  // namespace

KX7Main::KX7Main(Dialogs *dialogs, QWidget *parent, std::function<void()> unit_found)
    : QMainWindow(parent), parts_(std::make_unique<KX7MainParts>()) {
  parts_->dialogs = dialogs;
  parts_->unit_found = std::move(unit_found);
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
  init();
}

KX7Main::~KX7Main() { destroy(); }

startup_result KX7Main::startupResult() const { return parts_->startup; }

void KX7Main::setMainQApplication(QApplication *app) { parts_->app = app; }

// The menu entry keeps its own words and shortcut; the unit's product
// type, when known, is what its tip says.
void KX7Main::languageChange() {
  const QString &name = parts_->product_name;
  setWindowTitle(name.isEmpty() ? QString::fromLatin1(PRODUCT_NAME) : name);
  const QString about = QStringLiteral("About ") + (name.isEmpty() ? QString::fromLatin1(PRODUCT_NAME) : name.trimmed());
  helpAbout_PlevixAction->setToolTip(about);
  helpAbout_PlevixAction->setStatusTip(about);
}

void KX7Main::startUnit() {
  KX7MainParts &p = *parts_;
  p.startup = startup_checks(*this, p);
  if (p.startup != startup_result::ok) return;
  if (p.unit_found) p.unit_found();
  p.product_name = QString::fromLatin1(decode_unit_state(&p.record).product_field.c_str());
  write_kx7_app_log(p.product_name.toLatin1().constData(), "Application Started");
  p.debug_mode = checkDebugMode();
  // The search has just read the configuration: the first view shows it.
  // Outside debug mode every start copies the whole drive again, by the
  // write rule every settings change follows (a fresh read under the lock,
  // written only when it differs).
  p.fresh_config = read_config_once(&p.record) == 0;
  const bool whole_drive =
      p.fresh_config && held_settings(&p.record)[setting_id::copy_percent] == WHOLE_DRIVE_PERCENT;
  if (!p.debug_mode && !whole_drive) {
    setting_changes whole_drive_change;
    whole_drive_change.add(setting_id::copy_percent, WHOLE_DRIVE_PERCENT);
    p.fresh_config = write_settings(&p.record, whole_drive_change, "KX7App Start-up").ok();
  }
  p.fresh_array = read_buffers(&p.record, BUFF_ARRAY) == 0;
}

void KX7Main::init() {
  KX7MainParts &p = *parts_;
  if (p.startup != startup_result::ok) return;
  initAnimations();
  if (QStatusBar *bar = findChild<QStatusBar *>()) delete bar;
  p.led_timer.start(p.ledPeriod());
  show_fixed_images(p);
  // Off until the first LED tick reads the unit.
  for (QLabel *led : {p.ChannelOneLED, p.ChannelTwoLED, p.StatusLED}) setLEDOnLabel(led, 0);
  // The first view shows the buffers startUnit read.
  const bool copy_running = p.fresh_array && decode_unit_state(&p.record).copy_running;
  setView(page::main_tabs, TAB_ARRAY);
  p.fresh_config = p.fresh_array = false;
  p.copy->atStartUp(copy_running);
}

void KX7Main::paintEvent(QPaintEvent *event) {
  QMainWindow::paintEvent(event);
  if (!parts_->first_paint) return;
  parts_->first_paint = false;
  // After the first paint: the product icon and selectable values.
  QTimer::singleShot(0, this, [this] {
    show_product_icon(*this, *parts_);
    make_values_selectable(this);
  });
}

void KX7Main::destroy() {
  wait_for_images();
  parts_->led_timer.stop();
  if (parts_->startup == startup_result::ok)
    write_kx7_app_log(parts_->product_name.toLatin1().constData(), "Application Closing");
}

int KX7Main::readAppConfigFile() {
  // The installation is judged as the console judges it; a time that
  // cannot be read (a runaway file) is only no time.
  if (check_install_directory() != 0) return -1;
  int64_t when = 0;
  if (read_last_image_time(&when) == 0) parts_->last_image_time = QDateTime::fromSecsSinceEpoch(when);
  return 0;
}

int KX7Main::writeAppConfigFile() {
  const QDateTime &t = parts_->last_image_time;
  return write_last_image_time(t.isValid() ? t.toSecsSinceEpoch() : 0);
}

bool KX7Main::checkDebugMode() {
  const std::string path = data_path("Debug.txt");
  return !path.empty() && check_file_exist(path.c_str()) != 0;
}

void KX7Main::initAnimations() {
  KX7MainParts &p = *parts_;
  const std::pair<QMovie *, const char *> movies[] = {{&p.red_anim, "RedAnim.gif"},
                                                      {&p.orange_anim, "OrangeAnim.gif"},
                                                      {&p.green_anim, "GreenAnim.gif"},
                                                      {p.copy->animation(), "BackupAnim.gif"}};
  // A missing file leaves an invalid movie, which shows nothing.
  for (const auto &[movie, file] : movies) movie->setFileName(QString::fromStdString(data_path("images", file)));
}

void KX7Main::changeWidgetAppearance(QWidget *w, const char *image_name, bool enabled) {
  show_widget_image(w, image_name, enabled);
}

void KX7Main::setTopMenusEnabled(bool enabled) {
  for (QMenu *menu : {logsMenu, toolsMenu, helpMenu}) menu->menuAction()->setEnabled(enabled);
}

// The first page refills its tabs when it comes back from another page;
// any other page drops the settings' edits unsaved.
void KX7Main::setView(page shown, int tab) {
  KX7MainParts &p = *parts_;
  if (shown == page::main_tabs) {
    if (p.last_stack != static_cast<int>(page::main_tabs)) loadStartupBuzzerRaidunitConfig();
    setTopMenusEnabled(true);
    if (tab == TAB_ARRAY) loadArrayInfoIntoArrayTab();
    if (tab == TAB_GENERAL) loadGeneralKX7InfoIntoGeneralTab();
  } else {
    setTopMenusEnabled(false);
    p.save->dropEdits();
  }
  show_buttons_for_view(p, shown, tab);
  if (shown == page::about) show_product_icon(*this, p);
  p.last_stack = static_cast<int>(shown);
  MainWidgetStack->setCurrentIndex(p.last_stack);
  if (shown == page::main_tabs && tab >= TAB_ARRAY && tab <= TAB_RAID_UNIT && MainTabs->currentIndex() != tab) {
    const QSignalBlocker quiet(MainTabs);
    MainTabs->setCurrentIndex(tab);
  }
  p.status->forgetHover();
}

void KX7Main::MainButton_clicked() { setView(page::main_tabs, TAB_ARRAY); }

void KX7Main::MainTabs_currentChanged(int index) { setView(page::main_tabs, index); }

// The About page.
void KX7Main::helpAbout_PlevixAction_activated() { setView(page::about); }

_kx7info *KX7Main::record() { return &parts_->record; }
const QString &KX7Main::productName() const { return parts_->product_name; }
bool KX7Main::debugMode() const { return parts_->debug_mode; }
int KX7Main::lastStack() const { return parts_->last_stack; }
int &KX7Main::busyCount() { return parts_->busy; }

int KX7Main::readForView(int sub) {
  if ((sub == BUFF_CONFIG && parts_->fresh_config) || (sub == BUFF_ARRAY && parts_->fresh_array)) return 0;
  return read_buffers(&parts_->record, sub);
}

bool KX7Main::timerSlotMustWait() const { return parts_->firmware->state() != FW_NONE || parts_->busy > 0; }

Button KX7Main::ask(const Box &box) {
  const BusyScope busy = this->busy();
  return parts_->dialogs->show(this, box);
}

QString KX7Main::openFile(const QString &caption, const QString &dir, const QString &filter) {
  const BusyScope busy = this->busy();
  return parts_->dialogs->open_file(this, caption, dir, filter);
}

void KX7Main::exitKX7App() {
  if (!parts_->copy->exitConfirmed() || parts_->firmware->holdsExit()) return;
  QCoreApplication::exit(0);
}

void KX7Main::closeEvent(QCloseEvent *event) {
  // The window closes only when the application ends.
  event->ignore();
  exitKX7App();
}

}  // namespace kx7::gui
