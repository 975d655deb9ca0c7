/*
 * Keeps the run limit as an absolute monotonic time in atomics that any thread may read. Setting
 * or clearing the limit also resets the record of what it cut first.
 */
#include "link/exchange-deadline.h"

#include <atomic>

#include "base/clock.h"

namespace kx7 {

namespace {
constexpr int64_t NO_DEADLINE = -1;
std::atomic<int64_t> deadline_ms{NO_DEADLINE};  // on the monotonic clock
std::atomic<int> first_cut{static_cast<int>(deadline_cut::none)};
}  // namespace

void set_exchange_deadline(int64_t ms) {
  // A limit of zero or less has already passed, so exchange_ms_left returns 0.
  deadline_ms = monotonic_ms() + (ms > 0 ? ms : 0);
  first_cut = static_cast<int>(deadline_cut::none);
}

void clear_exchange_deadline() {
  deadline_ms = NO_DEADLINE;
  first_cut = static_cast<int>(deadline_cut::none);
}

int64_t exchange_ms_left() {
  const int64_t at = deadline_ms;
  if (at == NO_DEADLINE) return -1;
  const int64_t left = at - monotonic_ms();
  return left > 0 ? left : 0;
}

deadline_cut exchange_deadline_cut() { return static_cast<deadline_cut>(first_cut.load()); }

void note_deadline_cut(deadline_cut what) {
  int expected = static_cast<int>(deadline_cut::none);
  // The value is stored only while nothing has been recorded, so the first cause wins.
  first_cut.compare_exchange_strong(expected, static_cast<int>(what));
}

}  // namespace kx7
