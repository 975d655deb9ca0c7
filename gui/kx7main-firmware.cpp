// The frame's half of the firmware upgrade: the flow from Tools > Upgrade
// Firmware to its last message, with the upgrade itself run by the core
// (one implementation for both front ends) through the callbacks below.
// The firmware state is set for the whole flow, so no exit, no timer's
// exchange and no lost Stop can come between its steps.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProgressBar>
#include <algorithm>
#include <memory>

#include "app/app-log.h"
#include "base/clock.h"
#include "busy-scope.h"
#include "event-wait.h"
#include "firmware-page.h"
#include "firmware/upgrade-session.h"
#include "kx7main.h"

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

void KX7Main::toolsUpgrade_FirmwareAction_activated() {
  if (firmware_state_ != FW_NONE) return;
  firmware_state_ = FW_STARTED;
  setView(page::firmware);
  firmware_page_->resetFirmwareUpgradeScreen();
  runFirmwareUpgradeFlow();
  firmware_state_ = FW_NONE;
  setView(page::main_tabs, TAB_ARRAY);
}

void KX7Main::runFirmwareUpgradeFlow() {
  if (read_buffers(&record_, BUFF_ARRAY) != 0 || read_buffers(&record_, BUFF_CONFIG) != 0) {
    warn(product_name_, QStringLiteral("Unable to access KX7 unit."));
    return;
  }
  const unit_state s = decode_unit_state(&record_);
  if (s.copy_running) {
    warn(CAPTION, QStringLiteral("You must stop background copy operation before performing Firmware Upgrade."));
    return;
  }
  QString path;
  if (getFWHexFileFromFTP(&path) != 0 && !upgradeCancelled()) path = chooseHexFile(s);
  // A cancel confirmed while the download ran: nothing was sent.
  if (upgradeCancelled()) {
    reportUpgrade(1, false);
    return;
  }
  if (path.isEmpty()) return;
  const Button answer = ask({QMessageBox::Question, CAPTION,
                             QStringLiteral("Are you sure you want to upgrade the firmware from ") + path +
                                 QStringLiteral("?"),
                             QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel});
  if (answer == QMessageBox::Ok) runConfirmedUpgrade(path);
}

// The file dialog offers the product's HEX files and, for a product
// without a pattern, or a file named otherwise, all files.
QString KX7Main::chooseHexFile(const unit_state &s) {
  const char *pattern = firmware_file_pattern(s.array_type_code, s.variant);
  QString filter = QStringLiteral("All files (*)");
  if (pattern != nullptr) filter = QStringLiteral(" (%1);;").arg(QLatin1String(pattern)) + filter;
  const BusyScope busy(busy_);
  return dialogs_->open_file(this, QStringLiteral("Open"), QDir::homePath(), filter);
}

// One upgrade per unit: the session holds the unit's lock and keeps the
// monitor stopped until the end has been shown and logged.
void KX7Main::runConfirmedUpgrade(const QString &path) {
  upgrade_session session(&record_);
  if (!session.active()) {
    warn(CAPTION, QString::fromStdString(session.refusal()));
    return;
  }
  led_timer_.stop();
  const int result = upgradeFirmware(path, session.unit_state());
  reportUpgrade(result, session.unit_state()->unvalidated != 0);
  std::string why;
  if (session.finish(&why) != 0) warn(CAPTION, QString::fromStdString(why));
  led_timer_.start(ledPeriod());
}

int KX7Main::upgradeFirmware(const QString &path, flash_unit_state *state) {
  const QByteArray file = QFile::encodeName(path);
  return upgrade_firmware(&record_, file.constData(), firmwareCallbacks(path), state);
}

flash_callbacks KX7Main::firmwareCallbacks(const QString &path) {
  flash_callbacks cb;
  cb.phase_started = [this, path](flash_phase phase) {
    switch (phase) {
      case flash_phase::reading:
        firmware_page_->showMessage(QStringLiteral("Processing File: ") + path);
        break;
      case flash_phase::erasing:
        setFirmwarePhase(FW_ERASING);
        firmware_page_->showMessage(QStringLiteral("Erasing Flash Memory. Please Wait..."));
        break;
      case flash_phase::programming:
        setFirmwarePhase(FW_PROGRAMMING);
        firmware_page_->showMessage(QStringLiteral("Programming..."));
        break;
      case flash_phase::verifying:
        setFirmwarePhase(FW_VERIFYING);
        firmware_page_->showMessage(QStringLiteral("Verifying..."));
        break;
    }
    QCoreApplication::processEvents();
  };
  cb.progress = [this](const flash_progress &p) {
    firmware_page_->updateFirmwareUpdateScreen(p.total, p.done);
    firmware_page_->showTimes(p.elapsed_ms, p.remaining_ms);
  };
  // The window answers between blocks, at a pace a user cannot tell from
  // every block; a Stop is seen at the next of those turns.
  cb.cancel_requested = [this, turn = std::make_shared<QElapsedTimer>()](flash_phase) {
    if (!turn->isValid() || turn->elapsed() >= EVENTS_EVERY_MS) {
      QCoreApplication::processEvents();
      turn->start();
    }
    return firmwareCancelRequested();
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
bool KX7Main::firmwareCancelRequested() {
  if (firmware_state_ == FW_DIALOG_OPEN &&
      wait_in_event_loop(-1, DIALOG_WAIT_STEP_MS, [this] { return firmware_state_ != FW_DIALOG_OPEN; }) ==
          wait_end::quitting)
    return true;
  return upgradeCancelled();
}

void KX7Main::showFlashError(const char *message) {
  const QString text = QString::fromLocal8Bit(message);
  if (text == QLatin1String("Unable to access unit.")) {
    warn(product_name_, text);
    return;
  }
  const QMessageBox::Icon icon = critical_failure(text) ? QMessageBox::Critical : QMessageBox::Warning;
  ask({icon, CAPTION, text, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok});
}

// Each end is shown and logged; after an erase the unit accepted, a failed
// or cancelled upgrade leaves no valid firmware, which is said plainly.
void KX7Main::reportUpgrade(int result, bool unvalidated) {
  if (result == 0) {
    const char *done = "Firmware Update Completed Successfully.";
    firmware_page_->showMessage(QString::fromLatin1(done));
    write_kx7_app_log(FIRMWARE_LOG_SOURCE, done);
    firmware_page_->progressBarFirmUpgr->setValue(firmware_page_->progressBarFirmUpgr->maximum());
    warn(CAPTION, QStringLiteral("Flash Upgrade Was Successful. You must power down your system and start up again "
                                 "for the change to take effect."));
    return;
  }
  const char *outcome = result == 1 ? FLASH_CANCELLED : FLASH_NOT_SUCCESSFUL;
  write_kx7_app_log(FIRMWARE_LOG_SOURCE, outcome);
  QString text = QString::fromLatin1(outcome);
  if (unvalidated) {
    write_kx7_app_log(FIRMWARE_LOG_SOURCE, FLASH_NO_VALID_FIRMWARE);
    text += QStringLiteral("\n\n") + QString::fromLatin1(FLASH_NO_VALID_FIRMWARE);
  }
  firmware_page_->showMessage(text);
  warn(CAPTION, text);
}

void KX7Main::cancelFirmwareUpgrade() {
  if (firmware_state_ == FW_NONE || firmware_state_ == FW_DIALOG_OPEN || firmware_state_ == FW_CANCELLED) return;
  const int saved = firmware_state_;
  firmware_state_ = FW_DIALOG_OPEN;
  const Button answer = ask({QMessageBox::Question, CAPTION,
                             QStringLiteral("Are you sure you want to cancel the firmware upgrade?"),
                             QMessageBox::Yes | QMessageBox::No, QMessageBox::No});
  firmware_state_ = answer == QMessageBox::Yes ? FW_CANCELLED : saved;
}

void KX7Main::setFirmwarePhase(int state) {
  if (firmware_state_ != FW_CANCELLED) firmware_state_ = state;
}

bool KX7Main::upgradeCancelled() const { return firmware_state_ == FW_CANCELLED; }

}  // namespace kx7::gui
