// The unit side of a firmware upgrade, shared by every front end: read and
// check the HEX file, stamp the unit's serial number into the image, erase,
// program and read back every block, then validate. The front end supplies
// what the user sees and decides through the callbacks; nothing here prints.
//
// Every step must be answered with 0: a refused step and one the unit never
// answered (KX7_BUSY) both end the upgrade as failed, so an unconfirmed step
// can never lead to "validate".
#pragma once

#include <csignal>
#include <cstdint>
#include <functional>

#include "link/flash-data.h"
#include "link/kx7.h"

namespace kx7 {

constexpr const char *FIRMWARE_LOG_SOURCE = "Firmware Upgrade";
constexpr int ERASE_WAIT_MS = 5000;          // the unit erases its flash meanwhile
constexpr int SERIAL_IMAGE_OFFSET = 80;      // image bytes 80-87 carry the unit's serial number
constexpr int SERIAL_IMAGE_BYTES = 8;
// How an upgrade that did not succeed is logged, and what follows it when
// the unit was erased.
constexpr const char *FLASH_NOT_SUCCESSFUL = "Flash Upgrade Was NOT Successful.";
constexpr const char *FLASH_CANCELLED = "Flash Upgrade Cancelled by user.";
constexpr const char *FLASH_NO_VALID_FIRMWARE =
    "The KX7 unit has no valid firmware now. The firmware upgrade must be repeated before the system is "
    "powered down.";

enum class flash_phase { reading, erasing, programming, verifying };

// Where an upgrade stands, given before each block is sent.
struct flash_progress {
  flash_phase phase;
  int32_t total;          // bytes to program (the padded length)
  int32_t done;           // bytes of this phase already sent
  int64_t elapsed_ms;     // since programming began
  int64_t remaining_ms;   // estimate for the rest of the upgrade; -1 while unknown
};

// All optional. An empty erase_pause sleeps ERASE_WAIT_MS.
struct flash_callbacks {
  // A phase begins (reading: before the file is read; erasing: before the
  // unvalidate command).
  std::function<void(flash_phase)> phase_started;
  // Before each block of programming and verification.
  std::function<void(const flash_progress &)> progress;
  // True when the user asked to cancel and confirmed it. Asked once the
  // file is read, before anything reaches the unit (reading), and before
  // each block of programming and verification.
  std::function<bool(flash_phase)> cancel_requested;
  // A failure, already written to the application log; the text to show.
  std::function<void(const char *message)> error;
  // The wait while the unit erases, ERASE_WAIT_MS.
  std::function<void(int ms)> erase_pause;
};

// Clock of one upgrade, shared by programming and verification so the
// estimate covers both.
struct flash_timing {
  int64_t program_start_ms = -1;
  int64_t verify_start_ms = -1;
  int64_t program_ms = -1;  // how long programming took, once done
};

// What the upgrade has done to the unit's firmware; a signal handler may
// read it.
struct flash_unit_state {
  // The unvalidate (erase) command went out and the unit did not refuse
  // it: from then on a cancel or failure leaves the unit without valid
  // firmware until an upgrade completes. Set while the command is on its way.
  volatile sig_atomic_t unvalidated = 0;
};

// The whole upgrade from the HEX file at path. 0 done, 1 cancelled by the
// user, -1 failed (reported through callbacks.error and the application
// log). *state, when given, follows the unit's firmware.
int upgrade_firmware(_kx7info *info, const char *path, const flash_callbacks &callbacks,
                     flash_unit_state *state = nullptr);

// Programs every block of flash: 0 done, 1 cancelled, -1 failed.
int write_flash_data(_kx7info *info, const FlashData *flash, const flash_callbacks &callbacks,
                     flash_timing *timing = nullptr);
// Reads back and compares every block: 0 equal, 1 cancelled, -1 read
// failed, -2 the unit holds different bytes.
int verify_flash_data(_kx7info *info, const FlashData *flash, const flash_callbacks &callbacks,
                      flash_timing *timing = nullptr);

// The unit's serial number from the configuration buffer as last read
// (16 hexadecimal characters at offset 118) as 8 bytes, first character the
// high digit. -1 when the characters are not all hexadecimal digits.
int unit_serial_number(const _kx7info *info, unsigned char out[SERIAL_IMAGE_BYTES]);

}  // namespace kx7
