// Decoded unit states written out by hand, as the monitor's pieces receive
// them from a check: no buffers, no simulator.
#pragma once

#include "unit/unit-state.h"

namespace kx7::test {

// A healthy RAID-1 unit with two working drives.
inline unit_state healthy_unit() {
  unit_state s;
  s.product = "KX7-R1";
  s.serial = "00A7C31E5B90D2F4";
  s.firmware = {"1.10.2", "None"};
  s.fpga = {"0.20.3", "None"};
  s.array_type = "RAID-1";
  s.array_status = "IDLE";
  s.mirror_mode = true;
  s.data_identical = true;
  s.mirror_index = 2;
  s.mirror_status = "DATA IS IDENTICAL";
  const char *models[] = {"HDX-500A SATA 7200", "Zentra ZS500-7K2"};
  const char *serials[] = {"HX5A07712394", "ZS7K2B0049913"};
  for (int n = 1; n <= CHANNELS; ++n) {
    channel_view &ch = s.channels[n - 1];
    ch.number = n;
    ch.state = channel_state::ok;
    ch.model = models[n - 1];
    ch.serial = serials[n - 1];
  }
  return s;
}

inline unit_state with_channel(unit_state s, int number, channel_state state) {
  s.channels[number - 1].state = state;
  return s;
}

inline unit_state not_identical(unit_state s) {
  s.data_identical = false;
  s.mirror_index = 1;
  s.mirror_status = "DATA NOT IDENTICAL";
  return s;
}

}  // namespace kx7::test
