/*
 * Provides sleeps, clock readings, duration text, and conversion between 24-hour and 12-hour
 * hours.
 */
#include "base/clock.h"

#include <cerrno>
#include <cstdio>
#include <ctime>

namespace kx7 {

void sleep_ms(int ms) {
  timespec left{ms / 1000, (ms % 1000) * 1000000L};
  // nanosleep writes the time still left into left, so a sleep cut short by a signal resumes for
  // the remainder only.
  while (nanosleep(&left, &left) == -1 && errno == EINTR) {
  }
}

int64_t monotonic_ms() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

std::string duration_text(int64_t ms) {
  const int64_t s = ms < 0 ? 0 : ms / 1000;
  char text[64];
  // For 3725000 ms, s is 3725, giving 1:02:05; 125000 ms gives 2:05.
  if (s >= 3600)
    snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(s / 3600),
             static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60));
  else
    snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(s / 60), static_cast<long long>(s % 60));
  return text;
}

void convert_24h_to_12h_format(int hour24, int *hour12, int *pm) {
  if (hour24 < 0 || hour24 > 23 || hour12 == nullptr || pm == nullptr) return;
  *pm = hour24 >= 12 ? 1 : 0;
  *hour12 = hour24 % 12 == 0 ? 12 : hour24 % 12;
}

int convert_12h_to_24h_format(int hour12, int pm) {
  if (hour12 < 1 || hour12 > 12 || (pm != 0 && pm != 1)) return -1;
  // 12 is the special case: 12 AM is hour 0 and 12 PM is hour 12.
  if (hour12 == 12) return pm ? 12 : 0;
  return pm ? hour12 + 12 : hour12;
}

}  // namespace kx7
