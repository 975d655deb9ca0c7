// The unit as it leaves the factory: configuration, array buffer with two
// drives, and the setting groups that "restore defaults" resets.
#pragma once

#include "protocol.h"

namespace kx7::sim {

namespace group {
constexpr int ALL = 1;
constexpr int STARTUP = 2;
constexpr int BUZZER = 3;
constexpr int RAID_UNIT = 4;
}  // namespace group

Block factory_config();
Block factory_array();

// Resets one setting group of config to the factory values; false for an
// unknown group. Identity fields (signature, product, serial number,
// firmware levels, host type) belong to no group.
bool restore_group(Block &config, int which);

}  // namespace kx7::sim
