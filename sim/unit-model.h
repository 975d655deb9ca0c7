// The unit itself: its buffers, mirror copy, logs, flash and buzzer, and
// what each command does to them.
#pragma once

#include <cstdint>
#include <optional>

#include "copy-engine.h"
#include "device-logs.h"
#include "flash-memory.h"
#include "leds.h"
#include "protocol.h"

namespace kx7::sim {

class UnitModel {
 public:
  UnitModel();

  // Carries out one command whose framing and checksum were already
  // accepted. reply starts as a copy of cmd; the result is the status byte
  // (DONE or a refusal code). Data and reply-header fields go into reply.
  uint8_t execute(const Buffer &cmd, Buffer &reply, uint64_t now_ns);

  // Advances the mirror copy to now.
  void tick(uint64_t now_ns);
  // Derives the LEDs again if the state they show changed since the last
  // call. Everything that changes the unit ends here: commands, ticks and
  // control requests.
  void sync_leds();

  Block &config() { return config_; }
  Block &array() { return array_; }
  CopyEngine &copy() { return copy_; }
  FlashMemory &flash() { return flash_; }
  DeviceLogs &logs() { return logs_; }

  // Drive states set by hand; each keeps the drive's model, serial number
  // and size so that "ok" brings it back. A failed drive sounds the alarm.
  void drive_ok(int channel);
  void drive_failed(int channel);
  void drive_absent(int channel);
  // Keeps the array capacity equal to the source drive's size.
  void refresh_capacity();

  // Device log entry counts, as the array buffer holds them.
  uint16_t log_count(size_t kind) const;
  void set_log_count(size_t kind, uint16_t entries);
  // Fills a device log with generated blocks and sets its entry count.
  void fill_log(size_t kind, size_t blocks, uint16_t entries);

  bool buzzer_on() const { return buzzer_on_; }
  uint8_t buzzer_last() const { return buzzer_last_; }
  // Sounds the buzzer unless its mode (configuration byte 70) is 0.
  void sound_alarm();

 private:
  uint8_t read_buffer(const Buffer &cmd, Buffer &reply);
  uint8_t write_buffer(const Buffer &cmd);
  uint8_t rebuild(uint8_t action);
  uint8_t select_channel(uint8_t which);
  uint8_t set_pointers(uint8_t which);
  uint8_t reset_pointers(const Buffer &cmd);
  uint8_t flash_support(const Buffer &cmd, Buffer &reply);

  Block config_;
  Block array_;
  CopyEngine copy_;
  FlashMemory flash_;
  DeviceLogs logs_;
  std::optional<LedInputs> leds_shown_for_;  // the state the LEDs were derived from
  bool buzzer_on_ = false;
  uint8_t buzzer_last_ = 0;
};

}  // namespace kx7::sim
