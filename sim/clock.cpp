/*
 * Reads CLOCK_MONOTONIC and folds its seconds and nanoseconds into one count.
 */
#include "clock.h"

#include <ctime>

namespace kx7::sim {

uint64_t monotonic_ns() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * NS_PER_S + static_cast<uint64_t>(ts.tv_nsec);
}

}  // namespace kx7::sim
