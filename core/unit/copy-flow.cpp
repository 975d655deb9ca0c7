/*
 * Runs one mirror copy through the copy_unit interface, so the device record and a test script
 * take the same path. start_copy reads the array and configuration buffers, may ask the
 * partial-copy callback, sends the start through copy_command_seen and logs it. A copy_follower
 * then polls, classifies each state with classify_copy_end and estimates the time left from a
 * baseline it owns or one the caller passes. The follower's stopped_ flag, set by stop, changes
 * how a later end is classified.
 */
#include "unit/copy-flow.h"

#include <cstdio>

#include "app/app-log.h"

namespace kx7 {

namespace {

// After a start, a running or pending copy both count as done; after any other action (stop,
// pause), only a copy no longer running does.
bool copy_as_asked(const unit_state &s, int action) {
  return action == RBLD_START ? s.copy_running || s.copy_pending : !s.copy_running;
}

void log_copy_started(const char *source, const unit_state &s) {
  char message[64];
  std::snprintf(message, sizeof message, "Started Mirror Copy from Ch %d to Ch %d", s.source_channel,
                s.target_channel);
  write_kx7_app_log(source, message);
}

}  // namespace

int record_copy_unit::read(bool with_config, unit_state *s) {
  int result = read_buffers(info_, BUFF_ARRAY);
  // The configuration buffer is read only after the array buffer succeeded, and *s is written only
  // when every read succeeded, so a failed read leaves the caller's state as it was.
  if (result == 0 && with_config) result = read_buffers(info_, BUFF_CONFIG);
  if (result == 0) *s = decode_unit_state(info_);
  return result;
}

int record_copy_unit::command(int action) { return rebuild_compare(info_, action); }

int copy_command_seen(copy_unit &unit, int action) {
  const int result = unit.command(action);
  if (result != KX7_BUSY) return result;
  unit_state s;
  // A failed re-read keeps KX7_BUSY rather than taking the command as done.
  if (unit.read(false, &s) == 0 && copy_as_asked(s, action)) return 0;
  return KX7_BUSY;
}

int rebuild_compare_seen(_kx7info *info, int action) {
  record_copy_unit unit(info);
  return copy_command_seen(unit, action);
}

copy_start start_copy(copy_unit &unit, const char *log_source, const copy_start_callbacks &cb, unit_state *before) {
  unit_state s;
  if (unit.read(true, &s) != 0) return copy_start::unreadable;
  if (before != nullptr) *before = s;
  // A copy already running is taken as it is: no question and no start are sent, but the start
  // entry below is still written.
  if (!s.copy_running) {
    if (const int percent = partial_full_copy_percent(s); percent != 0 && cb.confirm_partial) {
      if (!cb.confirm_partial(percent)) return copy_start::declined;
      write_kx7_app_log(log_source, "User agreed to copy less than 100%.");
    }
    // An unanswered start counts only when the unit shows the copy.
    if (copy_command_seen(unit, RBLD_START) != 0) return copy_start::not_started;
  }
  log_copy_started(log_source, s);
  return copy_start::started;
}

// Without a caller's baseline the follower uses its own member own_; a baseline the caller passes
// must outlive the follower.
copy_follower::copy_follower(copy_unit &unit, copy_baseline *baseline)
    : unit_(unit), base_(baseline != nullptr ? baseline : &own_) {}

void copy_follower::restart() {
  *base_ = copy_baseline{};
  stopped_ = false;
}

copy_poll copy_follower::poll(int64_t now) {
  unit_state s;
  // A poll without an answer is no end: the unit may still be copying.
  if (unit_.read(false, &s) != 0) return {};
  return follow(s, now);
}

copy_poll copy_follower::follow(const unit_state &s, int64_t now) {
  copy_poll p;
  p.state = s;
  p.end = classify_copy_end(s, stopped_);
  if (p.end == copy_end::running) {
    p.kind = copy_poll::running;
    p.left = follow_copy_time_left(base_, s.sectors_done, s.sectors_total, now);
    return p;
  }
  p.kind = copy_poll::ended;
  p.records_last_image = copy_end_records_last_image(p.end);
  return p;
}

int copy_follower::stop() {
  const int result = unit_.command(RBLD_STOP);
  // Only -1 leaves stopped_ unset, so an unanswered stop (KX7_BUSY) still counts and a later end
  // reads as stopped_by_user, unless the status or a drive failure is classified first.
  if (result != -1) stopped_ = true;
  return result;
}

int copy_follower::pause() { return unit_.command(RBLD_PAUSE); }

}  // namespace kx7
