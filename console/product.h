// The console's version, shown with the product name in every screen header.
#pragma once

#include "app-config.h"

namespace kx7 {

constexpr const char *CONSOLE_VERSION = "1.00.01";

}  // namespace kx7
