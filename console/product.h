// The console's version, shown with the product name in every screen header.
#pragma once

#include "app/app-config.h"

namespace kx7::console {

constexpr const char *CONSOLE_VERSION = "1.00.01";

}  // namespace kx7::console
