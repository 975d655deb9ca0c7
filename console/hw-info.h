// The console's read-only screens of what the unit reports about itself.
#pragma once

#include "link/kx7.h"

namespace kx7::console {

void view_array_info(_kx7info *info);
void view_general_info(_kx7info *info);
void show_channel_info(_kx7info *info, int channel);
void show_bios_levels(_kx7info *info);

}  // namespace kx7::console
