// A time limit for the whole run of a program that must answer on time (a
// monitoring system's check): past it no exchange with the unit begins, the
// wait for another program's exchange and the retries of an unanswered one
// end at it, and an exchange already under way runs to its end, so none is
// left half done.
#pragma once

#include <cstdint>

namespace kx7 {

// Sets the limit ms milliseconds from now, for the rest of the process
// (or until cleared).
void set_exchange_deadline(int64_t ms);
void clear_exchange_deadline();
// Milliseconds left: -1 when no limit is set, 0 once it has passed.
int64_t exchange_ms_left();
inline bool exchange_deadline_passed() { return exchange_ms_left() == 0; }

// What the limit cut short first, for the message that says why a run
// ended without an answer.
enum class deadline_cut {
  none,            // nothing yet
  lock_wait,       // the wait for another program's exchange with the unit
  retries,         // the retries of an exchange the unit had not answered
  before_exchange  // an exchange not begun: the answers before it took the time
};
deadline_cut exchange_deadline_cut();
// Records what the limit cut short, if nothing was recorded before.
void note_deadline_cut(deadline_cut what);

}  // namespace kx7
