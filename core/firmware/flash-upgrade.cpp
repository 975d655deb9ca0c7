// The unit side of a firmware upgrade: erase, program, read back, validate.
#include "firmware/flash-upgrade.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "link/bytes.h"
#include "link/field-map.h"
#include "firmware/flash-hex.h"
#include "base/clock.h"
#include "base/text.h"
#include "app/app-log.h"
#include "internal/flash-upgrade.h"

namespace kx7 {

namespace {

constexpr int MESSAGE_SIZE = 5000;

// A failure: logged, then handed to the front end to show.
void report(const flash_callbacks &cb, const char *shown, const char *logged = nullptr) {
  // The log gets the separate logged text when one is given, else the shown text. The error
  // callback is optional, so a failure is always logged even with no front end to show it.
  write_kx7_app_log(FIRMWARE_LOG_SOURCE, logged ? logged : shown);
  if (cb.error) cb.error(shown);
}

void begin_phase(const flash_callbacks &cb, flash_phase phase) {
  if (cb.phase_started) cb.phase_started(phase);
}

// With no cancel callback nothing is ever cancelled.
bool cancelled(const flash_callbacks &cb, flash_phase phase) {
  return cb.cancel_requested && cb.cancel_requested(phase);
}

void show_progress(const flash_callbacks &cb, flash_phase phase, const FlashData *flash, int32_t offset,
                   const flash_timing &timing) {
  if (cb.progress) cb.progress(make_flash_progress(phase, flash->length, offset, timing, monotonic_ms()));
}

// The image and the blocks the loops may send must stay inside the buffer.
bool length_fits(const FlashData *flash) {
  // The loops step by flash::BLOCK while offset < length, so the last block may reach past length.
  // The whole rounded-up block count must fit in FLASH_IMAGE_SIZE, and a negative length is
  // refused.
  return flash->length >= 0 && flash_block_count(flash->length) * static_cast<int64_t>(flash::BLOCK) <=
                                   static_cast<int64_t>(FLASH_IMAGE_SIZE);
}

}  // namespace

flash_progress make_flash_progress(flash_phase phase, int32_t total, int32_t done, const flash_timing &timing,
                                   int64_t now_ms) {
  // Elapsed time is 0 and remaining is -1 (unknown) until programming has started.
  flash_progress p{phase, total, done, 0, -1};
  if (timing.program_start_ms < 0) return p;
  p.elapsed_ms = now_ms - timing.program_start_ms;
  // While programming, reading back is assumed to cost as much as writing, so the bytes left are
  // 2*total - done at the rate so far. Example: total 1000, done 250 after 5000 ms gives
  // 5000*1750/250 = 35000 ms.
  if (phase == flash_phase::programming) {
    // Reading a block back costs about what programming it did.
    if (done > 0) p.remaining_ms = p.elapsed_ms * (2 * static_cast<int64_t>(total) - done) / done;
  } else if (phase == flash_phase::verifying && timing.verify_start_ms >= 0) {
    // While verifying, the rate comes from the verify start alone. Before the first block is read,
    // the whole programming time stands in as the estimate.
    if (done > 0)
      p.remaining_ms = (now_ms - timing.verify_start_ms) * (static_cast<int64_t>(total) - done) / done;
    else if (timing.program_ms >= 0)
      p.remaining_ms = timing.program_ms;
  }
  return p;
}

int unit_serial_number(const _kx7info *info, unsigned char out[SERIAL_IMAGE_BYTES]) {
  const unsigned char *text = info->config_buff + cfg::UNIT_SERIAL;
  for (int i = 0; i < SERIAL_IMAGE_BYTES; ++i) {
    const unsigned char high = char_to_hex(static_cast<char>(text[2 * i]));
    const unsigned char low = char_to_hex(static_cast<char>(text[2 * i + 1]));
    // The serial is hex text, two characters per byte with the high digit first. Any character
    // that char_to_hex maps above 15 refuses the serial.
    if (high > 15 || low > 15) return -1;
    out[i] = static_cast<unsigned char>(high * 16 + low);
  }
  return 0;
}

// Sends the image block by block from offset 0. Returns 0 when every block is written, 1 on cancel
// and -1 on a reported error. A given timing record gets the start and total programming time,
// which the verify estimate uses.
int write_flash_data(_kx7info *info, const FlashData *flash, const flash_callbacks &cb, flash_timing *timing) {
  flash_timing own;
  flash_timing &t = timing ? *timing : own;
  if (!length_fits(flash)) {
    report(cb, "Error programming flash");
    return -1;
  }
  begin_phase(cb, flash_phase::programming);
  t.program_start_ms = monotonic_ms();
  for (int32_t offset = 0; offset < flash->length; offset += static_cast<int32_t>(flash::BLOCK)) {
    // A cancel asked for during the last block is heard before the next one goes out.
    if (cancelled(cb, flash_phase::programming)) return 1;
    show_progress(cb, flash_phase::programming, flash, offset, t);
    if (flash_support(info, flash::WRITE, flash, offset) != 0) {
      report(cb, "Error programming flash");
      return -1;
    }
  }
  t.program_ms = monotonic_ms() - t.program_start_ms;
  return 0;
}

// Reads each block back and compares it with the image. Returns 0 when all match, 1 on cancel, -1
// when a read fails and -2 on a mismatch. With no earlier programming start, the verify start
// stands in for it so that elapsed time is defined.
int verify_flash_data(_kx7info *info, const FlashData *flash, const flash_callbacks &cb, flash_timing *timing) {
  flash_timing own;
  flash_timing &t = timing ? *timing : own;
  if (!length_fits(flash)) {
    report(cb, "Error verifying data.");
    return -1;
  }
  begin_phase(cb, flash_phase::verifying);
  t.verify_start_ms = monotonic_ms();
  if (t.program_start_ms < 0) t.program_start_ms = t.verify_start_ms;
  for (int32_t offset = 0; offset < flash->length; offset += static_cast<int32_t>(flash::BLOCK)) {
    if (cancelled(cb, flash_phase::verifying)) return 1;
    show_progress(cb, flash_phase::verifying, flash, offset, t);
    if (flash_support(info, flash::READ, flash, offset) != 0) {
      char text[MESSAGE_SIZE];
      snprintf(text, sizeof text, "Error reading from flash at adress %llu",
               static_cast<unsigned long long>(uint64_t{flash->base} + static_cast<uint64_t>(offset)));
      report(cb, text);
      return -1;
    }
    // The whole block is compared, including the 0xFF filling past the file's data.
    if (std::memcmp(info->flash_buff, flash->image + offset, flash::BLOCK) != 0) {
      report(cb, "Error verifying data.");
      return -2;
    }
  }
  return 0;
}

// Runs the steps in order: serial check, HEX read, serial patch, window select, erase, program,
// verify and validate. Returns 0 on success, 1 on cancel and -1 on failure. unit.unvalidated is 1
// from the invalidate command on, unless the unit refused that command.
int upgrade_firmware(_kx7info *info, const char *path, const flash_callbacks &cb, flash_unit_state *state) {
  flash_unit_state own;
  flash_unit_state &unit = state ? *state : own;
  unit.unvalidated = 0;
  char text[MESSAGE_SIZE];
  snprintf(text, sizeof text, "Firmware Upgrade started from file %s", path);
  write_kx7_app_log(FIRMWARE_LOG_SOURCE, text);

  unsigned char serial[SERIAL_IMAGE_BYTES];
  // A unit whose serial cannot be read is refused before the file is read or the unit is touched.
  if (unit_serial_number(info, serial) != 0) {
    report(cb, "The unit's serial number is not readable; the firmware cannot carry it.");
    return -1;
  }
  begin_phase(cb, flash_phase::reading);
  // 700 KB, for this upgrade only.
  const auto flash = std::make_unique_for_overwrite<FlashData>();
  hex_error error;
  if (read_set_flash_data(path, flash.get(), &error) != 0) {
    report(cb, error.text.c_str());
    return -1;
  }
  // The unit's serial overwrites whatever the file placed at SERIAL_IMAGE_OFFSET.
  std::memcpy(flash->image + SERIAL_IMAGE_OFFSET, serial, SERIAL_IMAGE_BYTES);
  // Padding makes the loops send and compare whole blocks. The tail keeps the 0xFF the reader
  // cleared the image to.
  flash->length = padded_flash_length(flash->length);
  // The last moment a cancel leaves the unit's firmware as it was.
  if (cancelled(cb, flash_phase::reading)) return 1;

  // An image based at the start of the high window needs the unit switched to that window first.
  if (flash->base == flash::HIGH_BASE && set_pointers(info, flash::POINTERS_HIGH_WINDOW) != 0) {
    report(cb, "Unable to access unit.");
    return -1;
  }
  begin_phase(cb, flash_phase::erasing);
  read_buffers(info, BUFF_CONFIG);  // the unit expects it; its result changes nothing
  unit.unvalidated = 1;  // a signal now cannot know the unit's answer
  if (reset_pointers(info, flash::RESET_INVALIDATE, flash.get()) != 0) {
    // Refused, the unit did not erase; unanswered, it may have.
    if (last_exchange_refused()) unit.unvalidated = 0;
    report(cb, "Unable to send unvalidate command.");
    return -1;
  }
  // A front end may wait out ERASE_WAIT_MS itself instead of this thread sleeping.
  if (cb.erase_pause)
    cb.erase_pause(ERASE_WAIT_MS);
  else
    sleep_ms(ERASE_WAIT_MS);

  flash_timing timing;
  const int written = write_flash_data(info, flash.get(), cb, &timing);
  // Cancels map to 1 and any negative result, including verify's -2, maps to -1.
  if (written != 0) return written < 0 ? -1 : 1;
  const int verified = verify_flash_data(info, flash.get(), cb, &timing);
  if (verified != 0) return verified < 0 ? -1 : 1;
  // The validate command goes out only after every block has read back equal.
  if (set_pointers(info, flash::POINTERS_VALIDATE) != 0) {
    report(cb, "Unable to Validate Firmware Upgrade.", "Unable to Validate Firmware Upgrade");
    return -1;
  }
  return 0;
}

}  // namespace kx7
