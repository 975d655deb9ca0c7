// The unit as the front ends see it: the configuration and array buffers
// (and the reply header of the last array read) decoded once into a typed
// record. Screens, reports and the monitor read this record and only format
// it; none of them indexes a buffer for state.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "link/kx7.h"

namespace kx7 {

constexpr int CHANNELS = 2;

// A drive marked failed by the unit, no drive at all, or a working one.
enum class channel_state { ok, failed, absent };
const char *channel_state_name(channel_state state);  // "ok", "failed", "absent"

struct channel_view {
  int number = 0;                      // 1 or 2
  channel_state state = channel_state::absent;
  bool source = false;                 // the copy source ("R/W"); the other is the target
  std::string mode;                    // "R/W" or "W/O"
  std::string model;                   // trailing blanks and anything after a zero byte dropped
  std::string serial;
  uint64_t sectors = 0;
  float capacity_gb = 0;               // decimal gigabytes
  std::string capacity_text;           // "%.1f", as every screen shows it
  int error_count = 0;                 // both array counters and the configuration's extra byte
  int led = 0;                         // the channel's LED code, as the unit shows it
  bool present() const { return state == channel_state::ok; }
};

// A level pair as text (D.DD.D, "None" when both bytes are 0).
struct level_pair {
  std::string base;
  std::string upgrade;
  // The level running now: the upgrade's when there is one, else the base.
  const std::string &current() const { return upgrade == "None" ? base : upgrade; }
};

struct unit_state {
  // From the configuration buffer.
  std::string product;                 // trimmed
  std::string serial;                  // trimmed
  std::string host_type;
  std::string connection;              // from the record's transport
  level_pair firmware;
  level_pair fpga;

  // From the array buffer.
  int array_type_code = 0;
  std::string array_type;
  int variant = 0;
  int array_status_code = 0;
  std::string array_status;
  bool mirror_mode = false;            // array byte 13
  bool data_identical = false;         // array byte 12
  int mirror_index = 0;                // 0 not in mirror mode, 1 not identical, 2 identical
  std::string mirror_status;           // the unit's own words for the two bytes
  bool copy_running = false;           // status 1
  bool copy_pending = false;           // status 7: the unit waits to start a copy
  bool copy_paused = false;            // status 9 or 10: the user paused the copy
  int source_channel = 1;              // copy direction: from source_channel to target_channel
  int target_channel = 2;
  uint64_t sectors_done = 0;           // from the reply header, while a copy runs
  uint64_t sectors_total = 0;
  int copy_percent = 0;                // 0-100 while a copy runs, else 0
  uint64_t copy_capacity_sectors = 0;  // what a copy percentage setting refers to
  int status_led = 0;                  // the unit's status LED code
  std::array<channel_view, CHANNELS> channels{};

  // The mirror holds: the unit says mirror mode with identical data and
  // both drives work. A failed or missing drive is never intact, whatever
  // the mirror bytes say.
  bool intact() const;
  const channel_view &channel(int number) const { return channels[number == 2 ? 1 : 0]; }
};

// Decodes both buffers as last read into the record; a field is meaningful
// only when its buffer was read (the error count uses both).
unit_state decode_unit_state(const _kx7info *info);

// The copy direction array byte 5 gives: 1 names channel 2 as the source;
// every other value is taken as channel 1.
int copy_source_channel(const _kx7info *info);

}  // namespace kx7
