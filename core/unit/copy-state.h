// What every front end decides about a mirror copy from the buffers last
// read: how a poll ends the copy screen, the time-remaining arithmetic, the
// share copied and the gigabytes a copy covers. The wording stays in each
// front end.
#pragma once

#include <cstdint>

#include "link/kx7.h"

namespace kx7 {

// How a poll of the array buffer leaves the copy screen.
enum class copy_end {
  running,          // status 1: keep polling
  ch1_failed,       // a drive failed: the first failed channel
  ch2_failed,
  failed_unnamed,   // failure mark set but neither channel marked failed
  stopped_by_user,
  completed,
  ended_silently,   // status 0 or 2 with nothing to report
  other_status,     // statuses 3 and up: leave without a report
};
copy_end classify_copy_end(const _kx7info *info, bool stopped_by_user);

// The estimate of the time a copy still needs.
struct copy_time_left {
  bool calculating;   // nothing copied or no time measured yet: no rate to go by
  int32_t remaining;  // seconds; below 60 means "less than a minute"
  int32_t hours;
  int32_t minutes;
};
// total * elapsed / done - elapsed, in the units' own single precision;
// an estimate beyond 32 bits is held at the largest one.
copy_time_left get_copy_time_left(uint64_t done, uint64_t total, int32_t elapsed);

// Whole per cent done, computed in single precision, kept within 0..100;
// 0 when total is 0.
int get_copy_percent_done(uint64_t done, uint64_t total);
// Copy progress from the reply header of the last array buffer read.
uint64_t get_sectors_done(const _kx7info *info);
uint64_t get_sectors_total(const _kx7info *info);
// The share of a running copy now, from a fresh array read; 0 when the unit
// cannot be read or no copy runs. *answered (when given) tells the two apart.
int read_copy_percent(_kx7info *info, bool *answered = nullptr);
// Gigabytes that `percent` of the array capacity stands for.
double get_tot_gigs_to_copy(const _kx7info *info, int percent);
// Present: block byte 0 non-zero and block byte 1 not the failed code.
bool channel_present(const _kx7info *info, int channel);

}  // namespace kx7
