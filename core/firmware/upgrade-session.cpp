/*
 * Runs one firmware upgrade of one unit as a session. The constructor takes an exclusive per-unit
 * flock, pauses the monitor, and arms an exit hook and a fatal-signal hook. Both hooks log an
 * unsuccessful end only while upgrade_running is set, and they read the file-scope state shared
 * with unit_state(). finish(), which the destructor also calls, clears that flag, then resumes the
 * monitor and releases the lock.
 */
#include "firmware/upgrade-session.h"

#include <sys/file.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "app/app-log-signal.h"
#include "app/app-log.h"
#include "app/paths.h"
#include "base/text.h"
#include "internal/lock-file.h"
#include "link/field-map.h"

namespace kx7 {

namespace {

// The session in force, for a signal handler or exit().
volatile sig_atomic_t upgrade_running = 0;  // begun, its end not yet reported
flash_unit_state running_state;
signal_log ending_log;
bool exit_hook_registered = false;

void log_end_by_signal(int sig) {
  if (!upgrade_running) return;
  // Clearing the flag first means the ending is logged once, even if a signal and exit() both
  // arrive.
  upgrade_running = 0;
  const char *const ended[] = {"Flash Upgrade Was NOT Successful: the program was ended by ", fatal_signal_name(sig),
                               ".", nullptr};
  ending_log.write(FIRMWARE_LOG_SOURCE, ended);
  const char *const erased[] = {FLASH_NO_VALID_FIRMWARE, nullptr};
  // unvalidated is kept up to date by upgrade_firmware through unit_state(); it adds the
  // no-valid-firmware line.
  if (running_state.unvalidated) ending_log.write(FIRMWARE_LOG_SOURCE, erased);
}

void log_end_at_exit() {
  if (!upgrade_running) return;
  upgrade_running = 0;
  write_kx7_app_log(FIRMWARE_LOG_SOURCE, "Flash Upgrade Was NOT Successful: the program ended before the upgrade did.");
  if (running_state.unvalidated) write_kx7_app_log(FIRMWARE_LOG_SOURCE, FLASH_NO_VALID_FIRMWARE);
}

// What names the unit however it is reached: its serial number, or the
// path it is reached by when that is unreadable (the upgrade then fails).
std::string unit_key(const _kx7info *info) {
  const char *serial = reinterpret_cast<const char *>(info->config_buff + cfg::UNIT_SERIAL);
  for (int i = 0; i < cfg::UNIT_SERIAL_LEN; ++i)
    if (char_to_hex(serial[i]) > 15) return info->path;
  return std::string(serial, cfg::UNIT_SERIAL_LEN);
}

}  // namespace

bool upgrade_session::take_lock(const _kx7info *info) {
  const std::string path = upgrade_lock_path(unit_key(info).c_str());
  std::string why;
  lock_ = open_lock_file(path, &why);
  // LOCK_NB makes a second upgrade of the same unit get refused at once instead of waiting.
  if (lock_.valid() && flock(lock_.get(), LOCK_EX | LOCK_NB) == 0) return true;
  if (lock_.valid() && errno == EWOULDBLOCK)
    refusal_ = "Another firmware upgrade of this KX7 unit is running; this one was not started.";
  else
    refusal_ = "Unable to use the firmware upgrade lock " + path + ": " + (lock_.valid() ? std::strerror(errno) : why) +
               "; the upgrade was not started.";
  lock_.reset();
  write_kx7_app_log(FIRMWARE_LOG_SOURCE, refusal_.c_str());
  return false;
}

upgrade_session::upgrade_session(const _kx7info *info) {
  if (upgrade_running || !take_lock(info)) {
    // When this process already runs an upgrade, take_lock is skipped, so refusal_ is still empty
    // here.
    if (refusal_.empty()) refusal_ = "A firmware upgrade is running already.";
    return;
  }
  active_ = true;
  monitor_ = std::make_unique<monitor_pause>();
  if (!exit_hook_registered) {
    std::atexit(log_end_at_exit);  // after the monitor's own, so it runs first
    exit_hook_registered = true;
  }
  ending_log.prepare();
  // The state is reset before the flag is set, so a handler never reads a previous session's
  // value.
  running_state.unvalidated = 0;
  upgrade_running = 1;
  hook_ = std::make_unique<fatal_signal_hook>(log_end_by_signal);
}

upgrade_session::~upgrade_session() { finish(); }

flash_unit_state *upgrade_session::unit_state() { return &running_state; }

int upgrade_session::finish(std::string *why) {
  if (!active_) return 0;
  active_ = false;
  // The flag is cleared before the signal hook goes, so a signal arriving in between logs nothing.
  upgrade_running = 0;
  hook_.reset();
  // The monitor's resume result is what finish() returns.
  const int started = monitor_->resume(why);
  monitor_.reset();
  lock_.reset();
  return started;
}

}  // namespace kx7
