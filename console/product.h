// The console's name and version, shown in every screen header.
#pragma once

namespace kx7 {

constexpr const char *PRODUCT_NAME = "Mirvox KX7";
constexpr const char *CONSOLE_VERSION = "1.00.01";

}  // namespace kx7
