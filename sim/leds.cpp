/*
 * Derives the LED bytes from the array buffer: status_led gives the status LED and channel_led
 * each channel's LED, each by the first rule that matches in priority order. derive_leds collects
 * both, store_leds writes them back into the buffer, and led_inputs gathers the bytes those rules
 * read, so a caller can tell when to derive again.
 */
#include "leds.h"

#include "unit-buffers.h"

namespace kx7::sim {

namespace {

// True if test holds for channel 1 or channel 2.
bool any_drive(const Block &array, bool (*test)(const Block &, int)) {
  return test(array, 1) || test(array, 2);
}

bool drive_missing(const Block &array, int channel) { return !drive_present(array, channel); }

// Mirror mode with the data not (yet) the same on both drives.
bool mirror_broken(const Block &array) {
  return array[arr::MIRROR_MODE] == 0 || array[arr::DATA_IDENTICAL] == 0 ||
         any_drive(array, drive_missing);
}

uint8_t status_led(const Block &array) {
  const uint8_t s = array[arr::STATUS];
  // The order sets priority: a failed drive outranks a copy in progress, which outranks a pending
  // copy, then the failure mark, then a broken mirror or a paused copy.
  if (any_drive(array, drive_failed)) return led::RED_BLINK;
  if (s == astat::IN_PROGRESS) return led::GREEN_BLINK;
  if (s == astat::PENDING) return led::ORANGE_BLINK;
  if (array[arr::FAILURE_MARK] == arr::DRIVE_FAILED_MARK) return led::RED;
  if (mirror_broken(array) || copy_paused(s)) return led::ORANGE;
  return led::GREEN;
}

uint8_t channel_led(const Block &array, int channel) {
  if (!drive_present(array, channel)) return led::OFF;
  if (drive_failed(array, channel)) return led::RED;
  // The active drive stays green even during a copy; only the other drive shows the copy's
  // progress.
  if (channel == active_channel(array)) return led::GREEN;
  const uint8_t s = array[arr::STATUS];
  if (s == astat::IN_PROGRESS) return led::ORANGE_BLINK;
  if (s == astat::PENDING || copy_paused(s)) return led::ORANGE;
  // Mirror mode with data not yet identical turns the inactive drive orange when no copy state
  // applies.
  if (array[arr::MIRROR_MODE] != 0 && array[arr::DATA_IDENTICAL] == 0) return led::ORANGE;
  return led::GREEN;
}

}  // namespace

Leds derive_leds(const Block &array) {
  Leds l;
  l.status = status_led(array);
  for (int ch = 1; ch <= CHANNELS; ++ch) l.channel[ch - 1] = channel_led(array, ch);
  return l;
}

void store_leds(Block &array, const Leds &leds) {
  array[arr::STATUS_LED] = leds.status;
  for (int ch = 1; ch <= CHANNELS; ++ch) array[channel_block(ch) + chan::LED] = leds.channel[ch - 1];
}

LedInputs led_inputs(const Block &a) {
  const size_t c1 = channel_block(1);
  const size_t c2 = channel_block(2);
  return {a[arr::STATUS],         a[arr::FAILURE_MARK],  a[arr::DATA_IDENTICAL],
          a[arr::MIRROR_MODE],    a[arr::ACTIVE_CHANNEL], a[c1 + chan::PRESENT],
          a[c1 + chan::STATE],    a[c2 + chan::PRESENT], a[c2 + chan::STATE]};
}

}  // namespace kx7::sim
