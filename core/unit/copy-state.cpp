/*
 * Turns a decoded unit state and raw counts into the copy decisions that front ends share.
 * classify_copy_end checks its cases in a fixed order: running, then an unexpected status, then a
 * drive failure, then a user stop, then completion. follow_copy_time_left feeds get_copy_time_left
 * with the sectors and seconds counted since a baseline poll, kept in a copy_baseline the caller
 * holds across polls. The other helpers read the reply header or decode the array buffer for
 * percentages, capacity and channel presence.
 */
#include "unit/copy-state.h"

#include "link/bytes.h"
#include "link/field-map.h"
#include "unit/measures.h"
#include "unit/settings.h"
#include "unit/unit-state.h"

namespace kx7 {

copy_end classify_copy_end(const unit_state &s, bool stopped_by_user) {
  if (s.copy_running) return copy_end::running;
  // Only IDLE and REBUILD_COMPLETED go on to be explained; a paused status such as 9 returns
  // other_status.
  if (s.array_status_code != astat::IDLE && s.array_status_code != astat::REBUILD_COMPLETED)
    return copy_end::other_status;
  if (s.copy_drive_failed) {
    // Channel 1 is checked first, so with both channels absent the result is ch1_failed.
    if (!s.channel(1).present()) return copy_end::ch1_failed;
    if (!s.channel(2).present()) return copy_end::ch2_failed;
    return copy_end::failed_unnamed;
  }
  // The stop is checked after the failure mark, so a drive that failed during a stopped copy is
  // still reported as a failure.
  if (stopped_by_user) return copy_end::stopped_by_user;
  if (s.copy_completed) return copy_end::completed;
  return copy_end::ended_silently;
}

bool copy_end_records_last_image(copy_end end) { return end == copy_end::completed; }

copy_time_left get_copy_time_left(uint64_t done, uint64_t total, int32_t elapsed) {
  copy_time_left left{};
  // Without progress or elapsed time there is no rate, and done is never used as a zero divisor.
  if (done == 0 || elapsed <= 0) {
    left.calculating = true;
    return left;
  }
  // Example: done 100, total 400, elapsed 60 gives product 24000 and quotient 240, so remaining is
  // 180, hours 0 and minutes 3.
  const uint64_t product = total * static_cast<uint64_t>(elapsed);
  const float quotient = static_cast<float>(product) / static_cast<float>(done);
  // A quotient beyond 32 bits cannot be converted; it means "very long".
  const int32_t estimate = quotient >= 2147483647.0f ? INT32_MAX : static_cast<int32_t>(quotient);
  left.remaining = estimate - elapsed;
  left.hours = left.remaining / 3600;
  left.minutes = (left.remaining % 3600) / 60;
  return left;
}

copy_time_left follow_copy_time_left(copy_baseline *base, uint64_t done, uint64_t total, int64_t now) {
  // The baseline is set to the current count, so on the poll that takes it done equals base->done
  // and the estimate below is still calculating.
  if (!base->taken || done < base->last) *base = {true, now, done, done};
  base->last = done;
  if (done == base->done) return get_copy_time_left(0, total, 0);  // no progress seen yet
  const int64_t elapsed = now - base->time;
  // A clock set back gives no rate; one far ahead is held at 32 bits.
  const int32_t seconds = elapsed < 0 ? 0 : elapsed > INT32_MAX ? INT32_MAX : static_cast<int32_t>(elapsed);
  // Counts are taken from the baseline: with a baseline of 1000 at time 0, and 2000 done of 5000
  // at time 100, this is get_copy_time_left(1000, 4000, 100), giving 300 seconds remaining.
  return get_copy_time_left(done - base->done, total > base->done ? total - base->done : 0, seconds);
}

int get_copy_percent_done(uint64_t done, uint64_t total) {
  if (total == 0) return 0;
  // A unit reporting more done than total is clamped rather than shown as
  // (or exited with) a nonsense percentage.
  if (done >= total) return 100;
  // Example: 1 done of 3 gives 33.33, truncated to 33.
  const float percent = static_cast<float>(done) / static_cast<float>(total) * 100.0f;
  if (percent <= 0.0f) return 0;
  return percent >= 100.0f ? 100 : static_cast<int>(percent);
}

uint64_t get_sectors_done(const _kx7info *info) {
  // The count is a little-endian 64-bit value in the reply header; a null info gives 0.
  return info != nullptr ? get_le64(info->reply_header + reply::SECTORS_DONE) : 0;
}

uint64_t get_sectors_total(const _kx7info *info) {
  return info != nullptr ? get_le64(info->reply_header + reply::SECTORS_TOTAL) : 0;
}

namespace {
int partial_percent(bool full_copy, int percent) {
  constexpr int WHOLE_DRIVE = 100;
  // A full copy set to 80 gives 80; a block copy, or a full copy set to 100, gives 0.
  return full_copy && percent < WHOLE_DRIVE ? percent : 0;
}
}  // namespace

int partial_full_copy_percent(const unsigned char *config) {
  return partial_percent(setting_value(setting_id::image_copy_type, config) == cfg::COPY_FULL,
                         setting_value(setting_id::copy_percent, config));
}

int partial_full_copy_percent(const unit_state &s) { return partial_percent(s.full_copy, s.copy_setting_percent); }

int read_copy_percent(_kx7info *info, bool *answered) {
  // answered is false only when the array read fails, which tells apart a 0 for no copy from a 0
  // for no answer.
  const bool read = read_buffers(info, BUFF_ARRAY) == 0;
  if (answered != nullptr) *answered = read;
  return read ? decode_unit_state(info).copy_percent : 0;
}

double get_tot_gigs_to_copy(const _kx7info *info, int percent) {
  // The capacity in sectors is converted to decimal gigabytes and scaled by the share; with
  // percent 50 the result is half the capacity.
  const float gigs = sectors_to_gigs(decode_unit_state(info).copy_capacity_sectors);
  return static_cast<double>(gigs * (static_cast<float>(percent) / 100.0f));
}

bool channel_present(const _kx7info *info, int channel) {
  // Channels other than 1 and 2 have no block offset, so they count as absent without decoding.
  if (info == nullptr || get_ch_offset_from_channel_num(channel) < 0) return false;
  return decode_unit_state(info).channel(channel).present();
}

}  // namespace kx7
