// Dates as tests write them, for the functions that take or make one.
#pragma once

#include <ctime>

namespace kx7::test {

// A broken-down time from calendar fields (month and day from 1); daylight
// saving is left for mktime to find (tm_isdst -1).
inline struct tm calendar_time(int year, int month, int day, int hour, int min, int sec) {
  struct tm t = {};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = min;
  t.tm_sec = sec;
  t.tm_isdst = -1;
  return t;
}

}  // namespace kx7::test
