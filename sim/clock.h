// Monotonic time and sleeping for the simulator's timed behaviour.
#pragma once

#include <cstdint>

namespace kx7::sim {

constexpr uint64_t NS_PER_MS = 1000000;
constexpr uint64_t NS_PER_S = 1000000000;

uint64_t monotonic_ns();

}  // namespace kx7::sim
