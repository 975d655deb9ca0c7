// One mirror copy as every front end runs it, in the shape of the firmware
// upgrade: start_copy reads the unit, asks the caution question through a
// callback, sends the start (reading again after an unanswered one) and
// writes the "Started Mirror Copy" entry; a copy_follower then answers each
// poll with the copy's progress or its end, and says whether that end is
// the last image. The front ends only word what these return.
#pragma once

#include <cstdint>
#include <functional>

#include "link/kx7.h"
#include "unit/copy-state.h"
#include "unit/unit-state.h"

namespace kx7 {

// The unit as the copy flow talks to it: the device record, or a script in
// tests.
class copy_unit {
 public:
  virtual ~copy_unit() = default;
  // Reads the array buffer, and the configuration buffer after it when
  // asked, and decodes them: 0, else what read_buffers returned (*s is then
  // left alone).
  virtual int read(bool with_config, unit_state *s) = 0;
  // rebuild_compare: 0 done, -1 refused or failed, KX7_BUSY never answered.
  virtual int command(int action) = 0;
};

class record_copy_unit final : public copy_unit {
 public:
  explicit record_copy_unit(_kx7info *info) : info_(info) {}
  int read(bool with_config, unit_state *s) override;
  int command(int action) override;

 private:
  _kx7info *info_;
};

// A copy command as the unit shows it: 0 done, -1 refused, KX7_BUSY never
// answered. A command the unit did not answer may still have been carried
// out, so the array is read again and the command counts as done when the
// copy is in the state it asks for (running or pending after a start, not
// running after a stop or a pause).
int copy_command_seen(copy_unit &unit, int action);
int rebuild_compare_seen(_kx7info *info, int action);

enum class copy_start {
  started,      // the unit runs (or waits to run) the copy: follow it
  declined,     // the caution question was answered no; nothing was sent
  not_started,  // the unit refused the start, or did not answer it and shows no copy
  unreadable,   // the unit could not be read; nothing was sent
};

struct copy_start_callbacks {
  // A full copy of less than the whole drive is about to start: true to go
  // on. None: it goes on.
  std::function<bool(int percent)> confirm_partial;
};

// Starts a copy from the active channel to the other one, or takes the one
// already running. The application-log entries carry log_source. *before
// (when given) receives the state read before the start.
copy_start start_copy(copy_unit &unit, const char *log_source, const copy_start_callbacks &callbacks,
                      unit_state *before = nullptr);

// What one poll of a followed copy found.
struct copy_poll {
  enum kind_t { unanswered, running, ended } kind = unanswered;
  unit_state state;                   // decoded, unless unanswered
  copy_time_left left{true, 0, 0, 0};  // running: the estimate from where following began
  copy_end end = copy_end::running;
  bool records_last_image = false;    // ended: the copy completed with the data identical
};

class copy_follower {
 public:
  // baseline: where following began, when the front end keeps it itself.
  explicit copy_follower(copy_unit &unit, copy_baseline *baseline = nullptr);

  // Following begins again: the next poll is the baseline, no stop is asked.
  void restart();
  // One poll: one read of the array buffer; now in seconds since the epoch.
  copy_poll poll(int64_t now);
  // A poll whose state was read already.
  copy_poll follow(const unit_state &s, int64_t now);
  // The user's stop or pause; rebuild_compare's result. A stop counts for
  // the end unless the unit refused it.
  int stop();
  int pause();
  bool stop_counted() const { return stopped_; }

 private:
  copy_unit &unit_;
  copy_baseline own_;
  copy_baseline *base_;
  bool stopped_ = false;
};

}  // namespace kx7
