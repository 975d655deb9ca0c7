#include "firmware-flow.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProgressBar>
#include <algorithm>
#include <memory>

#include "app/app-log.h"
#include "base/clock.h"
#include "event-wait.h"
#include "firmware-page.h"
#include "firmware/upgrade-session.h"
#include "unit/copy-flow.h"

namespace kx7::gui {

namespace {

const QString CAPTION = QStringLiteral("Firmware Upgrade");
constexpr int DIALOG_WAIT_STEP_MS = 20;
constexpr int EVENTS_EVERY_MS = 20;

// The core's failure texts that the window shows as critical; the others
// are warnings.
bool critical_failure(const QString &text) {
  static const char *const critical[] = {"Error programming flash", "Error reading from flash",
                                         "Unable to Validate Firmware Upgrade", "Firmware address "};
  for (const char *start : critical)
    if (text.startsWith(QLatin1String(start))) return true;
  return false;
}

}  // namespace

FirmwareFlow::FirmwareFlow(PageHost &host, FirmwarePage *page, std::function<void(bool)> leds, unit_reader read,
                           QObject *parent)
    : QObject(parent), host_(host), page_(page), leds_(std::move(leds)), read_(std::move(read)) {
  if (!read_) {
    read_ = [this](unit_state *s) {
      record_copy_unit unit(host_.record());
      return unit.read(true, s);
    };
  }
}

void FirmwareFlow::run() {
  if (state_ != FW_NONE) return;
  state_ = FW_STARTED;
  host_.setView(page::firmware);
  page_->resetFirmwareUpgradeScreen();
  runFlow();
  state_ = FW_NONE;
  host_.setView(page::main_tabs, TAB_ARRAY);
}

bool FirmwareFlow::holdsExit() {
  if (state_ == FW_NONE) return false;
  const int saved = state_;
  state_ = FW_DIALOG_OPEN;
  host_.ask({QMessageBox::Information, host_.productName(),
             QStringLiteral("A firmware upgrade is in progress.\nYou must first cancel or finish\n"
                            "the firmware upgrade before closing this program."),
             QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok});
  state_ = saved;
  return true;
}

void FirmwareFlow::runFlow() {
  unit_state s;
  if (read_(&s) != 0) {
    host_.warn(host_.productName(), QStringLiteral("Unable to access KX7 unit."));
    return;
  }
  if (s.copy_running) {
    host_.warn(CAPTION, QStringLiteral("You must stop background copy operation before performing Firmware Upgrade."));
    return;
  }
  QString path;
  if (getFWHexFileFromFTP(&path) != 0 && !cancelled()) path = chooseHexFile(s);
  // A cancel confirmed while the download ran: nothing was sent.
  if (cancelled()) {
    reportUpgrade(1, false);
    return;
  }
  if (path.isEmpty()) return;
  const Button answer = host_.ask({QMessageBox::Question, CAPTION,
                             QStringLiteral("Are you sure you want to upgrade the firmware from ") + path +
                                 QStringLiteral("?"),
                             QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel});
  if (answer == QMessageBox::Ok) runConfirmedUpgrade(path);
}

// The file dialog offers the product's HEX files and, for a product
// without a pattern, or a file named otherwise, all files.
QString FirmwareFlow::chooseHexFile(const unit_state &s) {
  const char *pattern = firmware_file_pattern(s.array_type_code, s.variant);
  QString filter = QStringLiteral("All files (*)");
  if (pattern != nullptr) filter = QStringLiteral(" (%1);;").arg(QLatin1String(pattern)) + filter;
  return host_.openFile(QStringLiteral("Open"), QDir::homePath(), filter);
}

// One upgrade per unit: the session holds the unit's lock and keeps the
// monitor stopped until the end has been shown and logged.
void FirmwareFlow::runConfirmedUpgrade(const QString &path) {
  upgrade_session session(host_.record());
  if (!session.active()) {
    host_.warn(CAPTION, QString::fromStdString(session.refusal()));
    return;
  }
  leds_(false);
  const int result = upgradeFirmware(path, session.unit_state());
  reportUpgrade(result, session.unit_state()->unvalidated != 0);
  std::string why;
  if (session.finish(&why) != 0) host_.warn(CAPTION, QString::fromStdString(why));
  leds_(true);
}

int FirmwareFlow::upgradeFirmware(const QString &path, flash_unit_state *state) {
  const QByteArray file = QFile::encodeName(path);
  return upgrade_firmware(host_.record(), file.constData(), callbacks(path), state);
}

flash_callbacks FirmwareFlow::callbacks(const QString &path) {
  flash_callbacks cb;
  cb.phase_started = [this, path](flash_phase phase) {
    switch (phase) {
      case flash_phase::reading:
        page_->showMessage(QStringLiteral("Processing File: ") + path);
        break;
      case flash_phase::erasing:
        setPhase(FW_ERASING);
        page_->showMessage(QStringLiteral("Erasing Flash Memory. Please Wait..."));
        break;
      case flash_phase::programming:
        setPhase(FW_PROGRAMMING);
        page_->showMessage(QStringLiteral("Programming..."));
        break;
      case flash_phase::verifying:
        setPhase(FW_VERIFYING);
        page_->showMessage(QStringLiteral("Verifying..."));
        break;
    }
    QCoreApplication::processEvents();
  };
  cb.progress = [this](const flash_progress &p) {
    page_->updateFirmwareUpdateScreen(p.total, p.done);
    page_->showTimes(p.elapsed_ms, p.remaining_ms);
  };
  // The window answers between blocks, at a pace a user cannot tell from
  // every block; a Stop is seen at the next of those turns.
  cb.cancel_requested = [this, turn = std::make_shared<QElapsedTimer>()](flash_phase) {
    if (!turn->isValid() || turn->elapsed() >= EVENTS_EVERY_MS) {
      QCoreApplication::processEvents();
      turn->start();
    }
    return cancelRequested();
  };
  cb.error = [this](const char *message) { showFlashError(message); };
  // The window keeps answering while the unit erases; an application that
  // is ending still gives the unit its time.
  cb.erase_pause = [this](int) {
    QElapsedTimer clock;
    clock.start();
    if (wait_in_event_loop(erase_wait_ms_, 0) == wait_end::quitting)
      sleep_ms(static_cast<int>(std::max<int64_t>(0, erase_wait_ms_ - clock.elapsed())));
  };
  return cb;
}

// A box about the upgrade that is open holds the next block until it is
// answered.
bool FirmwareFlow::cancelRequested() {
  if (state_ == FW_DIALOG_OPEN &&
      wait_in_event_loop(-1, DIALOG_WAIT_STEP_MS, [this] { return state_ != FW_DIALOG_OPEN; }) == wait_end::quitting)
    return true;
  return cancelled();
}

void FirmwareFlow::showFlashError(const char *message) {
  const QString text = QString::fromLocal8Bit(message);
  if (text == QLatin1String("Unable to access unit.")) {
    host_.warn(host_.productName(), text);
    return;
  }
  const QMessageBox::Icon icon = critical_failure(text) ? QMessageBox::Critical : QMessageBox::Warning;
  host_.ask({icon, CAPTION, text, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok});
}

// Each end is shown and logged; after an erase the unit accepted, a failed
// or cancelled upgrade leaves no valid firmware, which is said plainly.
void FirmwareFlow::reportUpgrade(int result, bool unvalidated) {
  if (result == 0) {
    const char *done = "Firmware Update Completed Successfully.";
    page_->showMessage(QString::fromLatin1(done));
    write_kx7_app_log(FIRMWARE_LOG_SOURCE, done);
    page_->progressBarFirmUpgr->setValue(page_->progressBarFirmUpgr->maximum());
    host_.warn(CAPTION, QStringLiteral("Flash Upgrade Was Successful. You must power down your system and start up "
                                       "again for the change to take effect."));
    return;
  }
  const char *outcome = result == 1 ? FLASH_CANCELLED : FLASH_NOT_SUCCESSFUL;
  write_kx7_app_log(FIRMWARE_LOG_SOURCE, outcome);
  QString text = QString::fromLatin1(outcome);
  if (unvalidated) {
    write_kx7_app_log(FIRMWARE_LOG_SOURCE, FLASH_NO_VALID_FIRMWARE);
    text += QStringLiteral("\n\n") + QString::fromLatin1(FLASH_NO_VALID_FIRMWARE);
  }
  page_->showMessage(text);
  host_.warn(CAPTION, text);
}

void FirmwareFlow::cancel() {
  if (state_ == FW_NONE || state_ == FW_DIALOG_OPEN || state_ == FW_CANCELLED) return;
  const int saved = state_;
  state_ = FW_DIALOG_OPEN;
  const Button answer = host_.ask({QMessageBox::Question, CAPTION,
                                   QStringLiteral("Are you sure you want to cancel the firmware upgrade?"),
                                   QMessageBox::Yes | QMessageBox::No, QMessageBox::No});
  state_ = answer == QMessageBox::Yes ? FW_CANCELLED : saved;
}

void FirmwareFlow::setPhase(int state) {
  if (state_ != FW_CANCELLED) state_ = state;
}

bool FirmwareFlow::cancelled() const { return state_ == FW_CANCELLED; }

}  // namespace kx7::gui
