// The source label of the monitor's entries in the application log.
#pragma once

namespace kx7::mon {

constexpr const char *MONITOR_SOURCE = "KX7 Monitor";

}  // namespace kx7::mon
