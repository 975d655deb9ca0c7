/*
 * Simulates the mirror copy by turning elapsed nanoseconds times a sectors-per-second rate into
 * whole copied sectors, keeping the remainder between ticks. The array status byte decides whether
 * tick advances anything; start, pause, stop, complete, fail and end only rewrite that byte and
 * the related marks. set_counts fixes progress and freezes it until set_rate lifts the freeze.
 * tick records the time on every call, running or not, so time spent paused or frozen is never
 * counted later.
 */
#include "copy-engine.h"

#include "bytes.h"
#include "clock.h"
#include "unit-buffers.h"

namespace kx7::sim {

void CopyEngine::tick(Block &array, uint64_t now_ns) {
  // The first tick, or a clock that goes backwards, counts as no elapsed time.
  const uint64_t dt = last_ns_ == 0 || now_ns < last_ns_ ? 0 : now_ns - last_ns_;
  last_ns_ = now_ns;
  if (array[arr::STATUS] != astat::IN_PROGRESS || frozen_ || total_ == 0) return;
  // Done in 128 bits so rate times elapsed nanoseconds cannot overflow; at the default 2,000,000
  // sectors/s, 1 ms adds 2,000 sectors and the leftover fraction goes into carry_.
  const unsigned __int128 work = static_cast<unsigned __int128>(rate_) * dt + carry_;
  const unsigned __int128 sectors = work / NS_PER_S;
  carry_ = static_cast<uint64_t>(work % NS_PER_S);
  // Checking done_ < total_ first keeps total_ - done_ from wrapping when counts were set by hand
  // with done at or past total; reaching or passing the total completes the copy.
  if (done_ < total_ && sectors < total_ - done_) {
    done_ += static_cast<uint64_t>(sectors);
    return;
  }
  complete(array);
}

uint8_t CopyEngine::start(Block &array, const Block &config) {
  const uint8_t s = array[arr::STATUS];
  // A start while already running is accepted and changes nothing.
  if (s == astat::IN_PROGRESS) return status::DONE;
  if (!drive_usable(array, 1) || !drive_usable(array, 2)) return status::NOT_NOW;
  // A paused copy resumes with its counts and carry kept.
  if (copy_paused(s)) {
    array[arr::STATUS] = astat::IN_PROGRESS;
    return status::DONE;
  }
  unsigned percent = config[cfg::COPY_PERCENT];
  // A copy percent of 0 or over 100 means the whole capacity. Example: capacity 1000 at 50 percent
  // gives 500 sectors.
  if (percent == 0 || percent > 100) percent = 100;
  const uint64_t capacity = get_le(&array[arr::CAPACITY], 8);
  const uint64_t total = static_cast<uint64_t>(static_cast<unsigned __int128>(capacity) * percent / 100);
  // The target is the channel other than the active one; a target too small ends the copy in a
  // status of its own, yet the start itself still answers DONE.
  if (drive_sectors(array, other_channel(active_channel(array))) < total) {
    array[arr::STATUS] = astat::TARGET_SMALLER;
    return status::DONE;
  }
  done_ = 0;
  total_ = total;
  carry_ = 0;
  frozen_ = false;
  array[arr::STATUS] = astat::IN_PROGRESS;
  array[arr::DATA_IDENTICAL] = 0;
  array[arr::FAILURE_MARK] = 0;
  return status::DONE;
}

void CopyEngine::pause(Block &array) {
  if (array[arr::STATUS] == astat::IN_PROGRESS) array[arr::STATUS] = astat::PAUSED;
}

void CopyEngine::stop(Block &array) {
  const uint8_t s = array[arr::STATUS];
  // Only a running, paused or pending copy can be stopped; any other status is left as it is.
  if (s != astat::IN_PROGRESS && !copy_paused(s) && s != astat::PENDING) return;
  array[arr::STATUS] = astat::IDLE;
  array[arr::DATA_IDENTICAL] = 0;
}

void CopyEngine::complete(Block &array) {
  done_ = total_;
  carry_ = 0;
  // The end status comes from done_status_, which can be set beforehand to choose how a finished
  // copy reads.
  array[arr::STATUS] = done_status_;
  array[arr::DATA_IDENTICAL] = 1;
  array[arr::FAILURE_MARK] = 0;
}

void CopyEngine::fail(Block &array, int channel, uint8_t end_status, bool absent) {
  const size_t b = channel_block(channel);
  // An absent drive has its present flag cleared; otherwise the drive stays present but its
  // channel state becomes failed.
  if (absent) array[b + chan::PRESENT] = 0;
  else array[b + chan::STATE] = chan::FAILED;
  array[arr::STATUS] = end_status;
  array[arr::FAILURE_MARK] = arr::DRIVE_FAILED_MARK;
  array[arr::DATA_IDENTICAL] = 0;
}

void CopyEngine::end(Block &array, uint8_t s) { array[arr::STATUS] = s; }

void CopyEngine::set_counts(uint64_t done, uint64_t total) {
  done_ = done;
  total_ = total;
  carry_ = 0;
  // Freezing stops tick from moving the counts set here.
  frozen_ = true;
}

void CopyEngine::set_rate(uint64_t sectors_per_s) {
  rate_ = sectors_per_s;
  frozen_ = false;
}

}  // namespace kx7::sim
