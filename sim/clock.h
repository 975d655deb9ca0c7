// Monotonic time for the simulator's timed behaviour (copy progress, slow
// answers, serial pacing). Nothing here waits: the program waits in poll(2),
// and the model takes the time as an argument so tests can set it.
#pragma once

#include <cstdint>

namespace kx7::sim {

constexpr uint64_t NS_PER_MS = 1000000;
constexpr uint64_t NS_PER_S = 1000000000;

uint64_t monotonic_ns();

}  // namespace kx7::sim
