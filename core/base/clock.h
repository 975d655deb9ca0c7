// Waiting and telling time: sleeps that resume after signals, a clock that
// setting the time of day does not move, and the 12-hour clock the
// programs show.
#pragma once

#include <cstdint>
#include <string>

namespace kx7 {

// Sleeps ms milliseconds, resuming after signals.
void sleep_ms(int ms);
// Milliseconds on a clock that setting the time of day does not move.
int64_t monotonic_ms();

// A duration as m:ss, or h:mm:ss from an hour on; a negative one is 0:00.
std::string duration_text(int64_t ms);

// 0-23 into 1-12 and *pm 0 or 1; out-of-range input leaves both untouched.
void convert_24h_to_12h_format(int hour24, int *hour12, int *pm);
// 1-12 and pm 0 or 1 into 0-23, or -1 for out-of-range input.
int convert_12h_to_24h_format(int hour12, int pm);

}  // namespace kx7
