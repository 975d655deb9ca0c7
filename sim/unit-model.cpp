/*
 * Holds the unit's configuration and array blocks and carries out one command buffer at a time.
 * execute first advances the copy to now, dispatches on the command byte to a handler that fills
 * the reply data area or changes state, and returns that handler's status byte. Afterwards it
 * re-derives the LEDs. The copy, flash, logs and buzzer state sit in members the handlers share.
 * drive_ok, drive_failed, drive_absent and fill_log change the blocks outside any command.
 */
#include "unit-model.h"

#include <cstring>

#include "bytes.h"
#include "unit-buffers.h"
#include "unit-defaults.h"

namespace kx7::sim {

UnitModel::UnitModel() : config_(factory_config()), array_(factory_array()) {
  // Each log kind's count field in the array block starts at that kind's default number of
  // entries.
  for (size_t k = 0; k < log_kinds().size(); ++k) set_log_count(k, log_kinds()[k].default_entries);
  sync_leds();
}

void UnitModel::tick(uint64_t now_ns) {
  copy_.tick(array_, now_ns);
  sync_leds();
}

void UnitModel::sync_leds() {
  const LedInputs now = led_inputs(array_);
  if (leds_shown_for_ == now) return;
  store_leds(array_, derive_leds(array_));
  leds_shown_for_ = now;
}

uint8_t UnitModel::execute(const Buffer &cmd, Buffer &reply, uint64_t now_ns) {
  // Because the copy is advanced first, a command sees progress as of now_ns; an array read, for
  // example, reports sectors done at this call.
  tick(now_ns);
  const uint8_t s = cmd[at::SUB];
  uint8_t result = status::UNKNOWN_COMMAND;
  // A command byte that matches no case keeps UNKNOWN_COMMAND.
  switch (static_cast<Cmd>(cmd[at::CMD])) {
    case Cmd::SET_POINTERS: result = set_pointers(s); break;
    case Cmd::RESET_POINTERS: result = reset_pointers(cmd); break;
    case Cmd::SELECT_CHANNEL: result = select_channel(s); break;
    case Cmd::READ_BUFFER: result = read_buffer(cmd, reply); break;
    case Cmd::WRITE_BUFFER: result = write_buffer(cmd); break;
    case Cmd::BUZZER:
      buzzer_last_ = s;
      buzzer_on_ = s != 0;
      result = status::DONE;
      break;
    case Cmd::FACTORY_DEFAULTS:
      // The sub byte selects the group; an unknown group is answered with UNKNOWN_COMMAND, not
      // BAD_PARAMETER.
      result = restore_group(config_, s) ? status::DONE : status::UNKNOWN_COMMAND;
      break;
    case Cmd::REBUILD: result = rebuild(s); break;
    case Cmd::FLASH: result = flash_support(cmd, reply); break;
  }
  // Re-deriving after dispatch picks up LED changes from a channel switch, copy start, pause or
  // stop, and the like.
  sync_leds();
  return result;
}

uint8_t UnitModel::read_buffer(const Buffer &cmd, Buffer &reply) {
  const uint8_t s = cmd[at::SUB];
  uint8_t *data = &reply[DATA_AT];
  if (s == sub::CONFIG) {
    std::memcpy(data, config_.data(), BLOCK_BYTES);
    return status::DONE;
  }
  if (s == sub::ARRAY) {
    std::memcpy(data, array_.data(), BLOCK_BYTES);
    // The copy's done and total sector counts go into the reply header, outside the 512-byte data
    // area.
    put_le(&reply[at::SECTORS_DONE], copy_.done(), 8);
    put_le(&reply[at::SECTORS_TOTAL], copy_.total(), 8);
    return status::DONE;
  }
  // Any other sub byte must name a log kind; then byte 24 picks a block from 0 to LOG_BLOCKS - 1.
  const auto kind = log_by_read_sub(s);
  if (!kind) return status::UNKNOWN_COMMAND;
  const uint8_t n = cmd[at::PARAM0];
  if (n >= LOG_BLOCKS) return status::BAD_PARAMETER;
  logs_.answer(*kind, n, data);
  return status::DONE;
}

uint8_t UnitModel::write_buffer(const Buffer &cmd) {
  if (cmd[at::SUB] != sub::CONFIG) return status::UNKNOWN_COMMAND;
  // The whole block is replaced without checking its contents, signature included.
  std::memcpy(config_.data(), &cmd[DATA_AT], BLOCK_BYTES);
  return status::DONE;
}

uint8_t UnitModel::rebuild(uint8_t action) {
  switch (action) {
    case sub::COPY_START: return copy_.start(array_, config_);
    case sub::COPY_PAUSE: copy_.pause(array_); return status::DONE;
    case sub::COPY_STOP: copy_.stop(array_); return status::DONE;
    default: return status::UNKNOWN_COMMAND;
  }
}

uint8_t UnitModel::select_channel(uint8_t which) {
  // Sub 0 makes channel 1 active and sub 1 channel 2, stored as is. A switch is refused during a
  // copy, and the capacity then follows the new active drive.
  if (which > 1) return status::UNKNOWN_COMMAND;
  if (array_[arr::STATUS] == astat::IN_PROGRESS) return status::NOT_NOW;
  array_[arr::ACTIVE_CHANNEL] = which;
  refresh_capacity();
  return status::DONE;
}

uint8_t UnitModel::set_pointers(uint8_t which) {
  if (which == sub::FLASH_VALIDATE) {
    flash_.validate();
    return status::DONE;
  }
  if (which == sub::FLASH_HIGH_WINDOW) {
    flash_.select_high_window();
    return status::DONE;
  }
  return status::UNKNOWN_COMMAND;
}

uint8_t UnitModel::reset_pointers(const Buffer &cmd) {
  if (cmd[at::SUB] != sub::FLASH_INVALIDATE) return status::UNKNOWN_COMMAND;
  // Both marker bytes must match before anything is erased; byte 26 is passed to erase unchecked.
  if (cmd[at::PARAM0] != ERASE_MARK0 || cmd[at::PARAM1] != ERASE_MARK1) return status::BAD_PARAMETER;
  flash_.erase(cmd[at::PARAM2]);
  return status::DONE;
}

uint8_t UnitModel::flash_support(const Buffer &cmd, Buffer &reply) {
  const auto address = static_cast<uint32_t>(get_le(&cmd[at::FLASH_ADDR], 4));
  // A read needs no markers; the status byte comes from flash_.
  if (cmd[at::SUB] == sub::FLASH_READ) return flash_.read(address, &reply[DATA_AT]);
  if (cmd[at::SUB] != sub::FLASH_PROGRAM) return status::UNKNOWN_COMMAND;
  if (cmd[at::PARAM0] != PROGRAM_MARK0 || cmd[at::PARAM1] != PROGRAM_MARK1) return status::BAD_PARAMETER;
  // The check word is read little-endian from bytes 26 and 27.
  const auto check = static_cast<uint16_t>(get_le(&cmd[at::PARAM2], 2));
  return flash_.program(address, &cmd[DATA_AT], check);
}

void UnitModel::refresh_capacity() {
  put_le(&array_[arr::CAPACITY], drive_sectors(array_, active_channel(array_)), 8);
}

void UnitModel::drive_ok(int channel) {
  const size_t b = channel_block(channel);
  array_[b + chan::PRESENT] = 1;
  array_[b + chan::STATE] = 0;
}

void UnitModel::drive_failed(int channel) {
  array_[channel_block(channel) + chan::STATE] = chan::FAILED;
  // Marking a drive failed also turns the buzzer on, unless the buzzer mode is 0.
  sound_alarm();
}

// Only the present byte is cleared. Both drive_failed and drive_usable require presence, so an
// absent drive reads as neither failed nor usable.
void UnitModel::drive_absent(int channel) { array_[channel_block(channel) + chan::PRESENT] = 0; }

void UnitModel::sound_alarm() {
  if (config_[cfg::BUZZER_MODE] != 0) buzzer_on_ = true;
}

uint16_t UnitModel::log_count(size_t kind) const {
  return static_cast<uint16_t>(get_le(&array_[log_kinds()[kind].count_at], 2));
}

void UnitModel::set_log_count(size_t kind, uint16_t entries) {
  put_le(&array_[log_kinds()[kind].count_at], entries, 2);
}

// The count stored is set by the caller and does not depend on how many blocks were filled.
void UnitModel::fill_log(size_t kind, size_t blocks, uint16_t entries) {
  logs_.fill(kind, blocks);
  set_log_count(kind, entries);
}

}  // namespace kx7::sim
