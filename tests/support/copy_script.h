// A copy_unit that answers from a script, and decoded states to script
// it with: the copy flow's decisions seen from states alone, without a unit.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <vector>

#include "unit/copy-flow.h"
#include "link/field-map.h"

namespace kx7::test {

inline const std::optional<unit_state> NO_ANSWER = std::nullopt;

class ScriptedUnit final : public copy_unit {
 public:
  std::deque<std::optional<unit_state>> reads;
  std::deque<int> results;
  std::vector<int> sent;
  std::vector<bool> with_config;

  int read(bool config, unit_state *s) override {
    with_config.push_back(config);
    if (reads.empty()) {
      ADD_FAILURE() << "a read the script does not hold";
      return KX7_BUSY;
    }
    const std::optional<unit_state> next = reads.front();
    reads.pop_front();
    if (!next) return KX7_BUSY;
    *s = *next;
    return 0;
  }
  int command(int action) override {
    sent.push_back(action);
    if (results.empty()) {
      ADD_FAILURE() << "a command the script does not answer";
      return -1;
    }
    const int r = results.front();
    results.pop_front();
    return r;
  }
};

// A healthy mirror with no copy, a whole-drive full copy set.
inline unit_state idle() {
  unit_state s;
  s.full_copy = true;
  s.copy_setting_percent = 100;
  s.mirror_mode = true;
  for (int n = 1; n <= CHANNELS; ++n) {
    s.channels[n - 1].number = n;
    s.channels[n - 1].state = channel_state::ok;
  }
  return s;
}

inline unit_state running(uint64_t done, uint64_t total) {
  unit_state s = idle();
  s.array_status_code = astat::REBUILD_IN_PROGRESS;
  s.copy_running = true;
  s.sectors_done = done;
  s.sectors_total = total;
  s.copy_percent = get_copy_percent_done(done, total);
  return s;
}

inline unit_state pending() {
  unit_state s = idle();
  s.array_status_code = astat::REBUILD_PENDING;
  s.copy_pending = true;
  return s;
}

// A copy over: the status it ended with, and whether the data are identical.
inline unit_state ended(int status, bool identical) {
  unit_state s = idle();
  s.array_status_code = status;
  s.data_identical = s.copy_completed = identical;
  return s;
}

inline unit_state failed(int channel) {
  unit_state s = ended(astat::IDLE, false);
  s.copy_drive_failed = true;
  s.channels[channel - 1].state = channel_state::failed;
  return s;
}

}  // namespace kx7::test
