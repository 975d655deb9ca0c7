#include "copy-engine.h"

#include "bytes.h"
#include "clock.h"
#include "unit-buffers.h"

namespace kx7::sim {

namespace {
bool paused(uint8_t s) { return s == astat::PAUSED || s == astat::PAUSED_ALT; }
}  // namespace

void CopyEngine::tick(Block &array, uint64_t now_ns) {
  const uint64_t dt = last_ns_ == 0 || now_ns < last_ns_ ? 0 : now_ns - last_ns_;
  last_ns_ = now_ns;
  if (array[arr::STATUS] != astat::IN_PROGRESS || frozen_ || total_ == 0) return;
  const unsigned __int128 work = static_cast<unsigned __int128>(rate_) * dt + carry_;
  const unsigned __int128 sectors = work / NS_PER_S;
  carry_ = static_cast<uint64_t>(work % NS_PER_S);
  if (done_ < total_ && sectors < total_ - done_) {
    done_ += static_cast<uint64_t>(sectors);
    return;
  }
  complete(array);
}

uint8_t CopyEngine::start(Block &array, const Block &config) {
  const uint8_t s = array[arr::STATUS];
  if (s == astat::IN_PROGRESS) return status::DONE;
  if (!drive_usable(array, 1) || !drive_usable(array, 2)) return status::NOT_NOW;
  if (paused(s)) {
    array[arr::STATUS] = astat::IN_PROGRESS;
    set_leds(array, true);
    return status::DONE;
  }
  unsigned percent = config[cfg::COPY_PERCENT];
  if (percent == 0 || percent > 100) percent = 100;
  const uint64_t capacity = get_le(&array[arr::CAPACITY], 8);
  const uint64_t total = static_cast<uint64_t>(static_cast<unsigned __int128>(capacity) * percent / 100);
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
  set_leds(array, true);
  return status::DONE;
}

void CopyEngine::pause(Block &array) {
  if (array[arr::STATUS] == astat::IN_PROGRESS) array[arr::STATUS] = astat::PAUSED;
}

void CopyEngine::stop(Block &array) {
  const uint8_t s = array[arr::STATUS];
  if (s != astat::IN_PROGRESS && !paused(s) && s != astat::PENDING) return;
  array[arr::STATUS] = astat::IDLE;
  array[arr::DATA_IDENTICAL] = 0;
  set_leds(array, false);
}

void CopyEngine::complete(Block &array) {
  done_ = total_;
  carry_ = 0;
  array[arr::STATUS] = done_status_;
  array[arr::DATA_IDENTICAL] = 1;
  array[arr::FAILURE_MARK] = 0;
  set_leds(array, false);
}

void CopyEngine::fail(Block &array, int channel, uint8_t end_status, bool absent) {
  const size_t b = channel_block(channel);
  if (absent) array[b + chan::PRESENT] = 0;
  else array[b + chan::STATE] = chan::FAILED;
  array[arr::STATUS] = end_status;
  array[arr::FAILURE_MARK] = arr::DRIVE_FAILED_MARK;
  array[arr::DATA_IDENTICAL] = 0;
  set_leds(array, false);
  array[b + chan::LED] = absent ? led::OFF : led::RED;
  array[arr::STATUS_LED] = led::RED;
}

void CopyEngine::end(Block &array, uint8_t s) {
  array[arr::STATUS] = s;
  set_leds(array, s == astat::IN_PROGRESS);
}

void CopyEngine::set_counts(uint64_t done, uint64_t total) {
  done_ = done;
  total_ = total;
  carry_ = 0;
  frozen_ = true;
}

void CopyEngine::set_rate(uint64_t sectors_per_s) {
  rate_ = sectors_per_s;
  frozen_ = false;
}

void CopyEngine::set_leds(Block &array, bool copying) const {
  const int source = active_channel(array);
  const int target = other_channel(source);
  array[arr::STATUS_LED] = copying ? led::GREEN_BLINK : led::GREEN;
  for (int ch : {source, target}) {
    if (!drive_usable(array, ch)) continue;
    array[channel_block(ch) + chan::LED] = copying && ch == target ? led::ORANGE_BLINK : led::GREEN;
  }
}

}  // namespace kx7::sim
