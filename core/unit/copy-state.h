// What every front end decides about a mirror copy from the buffers last
// read: how a poll ends the copy screen, the time-remaining arithmetic, the
// share copied and the gigabytes a copy covers. The wording stays in each
// front end.
#pragma once

#include <cstdint>

#include "link/kx7.h"

namespace kx7 {

struct unit_state;

// How a poll of the array buffer leaves the copy screen.
enum class copy_end {
  running,          // status 1: keep polling
  ch1_failed,       // a drive failed: the first failed channel
  ch2_failed,
  failed_unnamed,   // failure mark set but neither channel marked failed
  stopped_by_user,  // a stop the unit did not refuse
  completed,        // the data identical
  ended_silently,   // status 0 or 2 with nothing to report
  other_status,     // statuses 3 and up: leave without a report
};
// How the copy in the decoded state ended; stopped_by_user: a stop the unit
// took (a refused stop leaves the copy to end by itself).
copy_end classify_copy_end(const unit_state &s, bool stopped_by_user);
// Only a copy that completed with the data identical is the last image:
// a stopped, paused or failed one is not.
bool copy_end_records_last_image(copy_end end);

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

// Where a screen began following a copy: the first poll it saw. A screen
// that joins a running copy has not seen the sectors copied before it
// opened, so its rate is taken from what was copied since this poll only.
struct copy_baseline {
  bool taken = false;
  int64_t time = 0;   // seconds since the epoch of that poll
  uint64_t done = 0;  // sectors copied by then
  uint64_t last = 0;  // the count of the latest poll
};
// The time left from one poll (now: its time in seconds). The first poll
// after a reset takes the baseline; until the count moves past it the
// estimate is still being calculated. A count below the one before (a new
// copy) takes the baseline again.
copy_time_left follow_copy_time_left(copy_baseline *base, uint64_t done, uint64_t total, int64_t now);

// Whole per cent done, computed in single precision, kept within 0..100;
// 0 when total is 0.
int get_copy_percent_done(uint64_t done, uint64_t total);
// The share of the drive a full copy would copy when the configuration
// last read sets it to less than the whole drive (the front ends ask before
// such a copy starts); 0 for a block copy or the whole drive.
int partial_full_copy_percent(const unsigned char *config);
int partial_full_copy_percent(const unit_state &s);
// Copy progress from the reply header of the last array buffer read.
uint64_t get_sectors_done(const _kx7info *info);
uint64_t get_sectors_total(const _kx7info *info);
// The share of a running copy now, from a fresh array read decoded; 0 when
// the unit cannot be read or no copy runs. *answered (when given) tells the
// two apart.
int read_copy_percent(_kx7info *info, bool *answered = nullptr);
// Gigabytes that `percent` of the array capacity stands for.
double get_tot_gigs_to_copy(const _kx7info *info, int percent);
// Present: block byte 0 non-zero and block byte 1 not the failed code.
bool channel_present(const _kx7info *info, int channel);

}  // namespace kx7
