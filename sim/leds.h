// The unit's LEDs follow from its state: one rule gives the status LED
// (array byte 32) and both channel LEDs (channel block + 104), so no command
// or copy step sets an LED of its own. The mapping is in sim/README.md.
#pragma once

#include <array>
#include <cstdint>

#include "protocol.h"

namespace kx7::sim {

struct Leds {
  uint8_t status = 0;
  std::array<uint8_t, 2> channel{};  // channel 1, channel 2
};

// What the LEDs show for the state held in the array buffer.
Leds derive_leds(const Block &array);
void store_leds(Block &array, const Leds &leds);

// The array bytes the LEDs depend on: array status, failure mark, data
// identical, mirror mode, active channel, and each channel's present and
// state bytes. The LEDs are derived again only when one of these changes,
// so an LED byte set by hand stays until the next change of state.
using LedInputs = std::array<uint8_t, 9>;
LedInputs led_inputs(const Block &array);

}  // namespace kx7::sim
