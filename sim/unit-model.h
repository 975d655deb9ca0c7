// The unit itself: its buffers, mirror copy, logs, flash and buzzer, and
// what each command does to them.
#pragma once

#include <cstdint>

#include "copy-engine.h"
#include "device-logs.h"
#include "flash-memory.h"
#include "protocol.h"

namespace kx7::sim {

class UnitModel {
 public:
  UnitModel();

  // Carries out one command whose framing and checksum were already
  // accepted. reply starts as a copy of cmd; the result is the status byte
  // (DONE or a refusal code). Data and reply-header fields go into reply.
  uint8_t execute(const Buffer &cmd, Buffer &reply, uint64_t now_ns);

  void tick(uint64_t now_ns) { copy_.tick(array_, now_ns); }

  Block &config() { return config_; }
  Block &array() { return array_; }
  CopyEngine &copy() { return copy_; }
  FlashMemory &flash() { return flash_; }
  DeviceLogs &logs() { return logs_; }

  // Drive states set by hand; each keeps the drive's model, serial number
  // and size so that "ok" brings it back.
  void drive_ok(int channel);
  void drive_failed(int channel);
  void drive_absent(int channel);
  // Keeps the array capacity equal to the source drive's size.
  void refresh_capacity();
  // Fills a device log and sets its entry count.
  void fill_log(size_t kind, size_t blocks, uint64_t entries);

  bool buzzer_on() const { return buzzer_on_; }
  uint8_t buzzer_last() const { return buzzer_last_; }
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
  bool buzzer_on_ = false;
  uint8_t buzzer_last_ = 0;
};

}  // namespace kx7::sim
