// The mirror copy: counts sectors with wall time at a settable rate. The
// array status byte in the array buffer is the one record of the copy's
// state, so a status set by hand takes effect at once. The LEDs are not the
// engine's business: the unit derives them from the state (leds.h).
#pragma once

#include <cstdint>

#include "protocol.h"

namespace kx7::sim {

class CopyEngine {
 public:
  static constexpr uint64_t DEFAULT_RATE = 2000000;  // sectors/s, about 1 GB/s

  // Advances a running copy to now; ends it when all sectors are copied.
  void tick(Block &array, uint64_t now_ns);

  // Start or resume. Returns a status byte: DONE, or NOT_NOW when a drive is
  // missing or failed. A target smaller than the copy ends in status 11.
  uint8_t start(Block &array, const Block &config);
  void pause(Block &array);
  void stop(Block &array);
  void complete(Block &array);
  // A drive fails during the copy: end status 0 or 2, failure mark 0xAA, the
  // channel marked failed (or absent).
  void fail(Block &array, int channel, uint8_t end_status, bool absent);
  void end(Block &array, uint8_t status);

  void set_counts(uint64_t done, uint64_t total);  // and freeze them
  void set_rate(uint64_t sectors_per_s);           // and unfreeze
  void set_done_status(uint8_t s) { done_status_ = s; }

  uint64_t done() const { return done_; }
  uint64_t total() const { return total_; }
  uint64_t rate() const { return rate_; }
  bool frozen() const { return frozen_; }
  uint8_t done_status() const { return done_status_; }

 private:
  uint64_t done_ = 0;
  uint64_t total_ = 0;
  uint64_t rate_ = DEFAULT_RATE;
  uint64_t last_ns_ = 0;
  uint64_t carry_ = 0;  // rate x ns not yet a whole sector
  bool frozen_ = false;
  uint8_t done_status_ = 2;
};

}  // namespace kx7::sim
