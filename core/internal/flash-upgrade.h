// The upgrade's progress arithmetic at a given time.
#pragma once

#include "firmware/flash-upgrade.h"

namespace kx7 {

// Elapsed time and the estimate of what remains, for a progress report.
flash_progress make_flash_progress(flash_phase phase, int32_t total, int32_t done, const flash_timing &timing,
                                   int64_t now_ms);

}  // namespace kx7
