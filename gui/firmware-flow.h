// The window's firmware upgrade: from Tools > Upgrade Firmware to its last
// box, with the download offer, the file dialog, Stop's cancel question
// and the page following the upgrade. The upgrade itself is the core's
// (one implementation for both front ends), driven through the callbacks
// this class words. The firmware state is set for the whole flow, so no
// exit, no timer's exchange and no lost Stop can come between its steps.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

#include "firmware/flash-upgrade.h"
#include "firmware/ftp-functions.h"
#include "page-host.h"
#include "unit/unit-state.h"

namespace kx7::gui {

class FirmwarePage;

class FirmwareFlow : public QObject {
  Q_OBJECT

 public:
  // Reads the array and configuration buffers and decodes them: 0, else
  // what read_buffers returned.
  using unit_reader = std::function<int(unit_state *)>;
  // leds(false) stops the window's LED timer while the unit is upgraded;
  // leds(true) starts it again. read: the unit the flow checks first; none:
  // the host's record.
  FirmwareFlow(PageHost &host, FirmwarePage *page, std::function<void(bool)> leds, unit_reader read = {},
               QObject *parent = nullptr);

  // Tools > Upgrade Firmware.
  void run();
  // Stop while the firmware page shows.
  void cancel();
  // While an upgrade runs the program may not end: says so (the upgrade's
  // steps wait meanwhile) and returns true.
  bool holdsExit();
  // 0 with the downloaded HEX file's path, else -1.
  int getFWHexFileFromFTP(QString *path);
  // The upgrade's result: 0 done, 1 cancelled, -1 failed.
  int upgradeFirmware(const QString &path, flash_unit_state *state = nullptr);

  // The firmware state (firmware-page.h): FW_NONE while no upgrade runs.
  int state() const { return state_; }
  void setState(int state) { state_ = state; }
  // How long an upgrade waits while the unit erases; tests and benchmarks
  // shorten it.
  void setEraseWaitMs(int ms) { erase_wait_ms_ = ms; }

 private:
  void runFlow();
  QString chooseHexFile(const unit_state &s);
  void runConfirmedUpgrade(const QString &path);
  flash_callbacks callbacks(const QString &path);
  bool cancelRequested();
  void showFlashError(const char *message);
  void reportUpgrade(int result, bool unvalidated);
  // A step of the flow, unless the user has cancelled it.
  void setPhase(int state);
  bool cancelled() const;
  // A download's child, waited for in a local event loop (each look calls
  // tick), then kept or refused by the core's rules.
  int waitForDownload(ftp_download *download, const std::function<void()> &tick = {});

  PageHost &host_;
  FirmwarePage *page_;
  std::function<void(bool)> leds_;
  unit_reader read_;
  int state_ = 0;
  int erase_wait_ms_ = ERASE_WAIT_MS;
};

}  // namespace kx7::gui
