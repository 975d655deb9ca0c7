/*
 * Reads and replaces root's crontab by running `crontab` through run_capture, with a time limit
 * and LC_ALL=C. A read that finds no table, which crontab reports on standard error, gives an
 * empty table. A write holds the terminating signals while crontab runs.
 */
#include "root-crontab.h"

#include "base/fatal-signals.h"
#include "child.h"

namespace kx7::inst {

namespace {

constexpr const char *NO_CRONTAB = "no crontab for";

RunOptions crontab_options(const std::string *input) {
  RunOptions o;
  o.input = input;
  o.time_limit_ms = CRONTAB_LIMIT_MS;
  // The C locale keeps the "no crontab for" text fixed, so the prefix test can match it.
  o.env = {"LC_ALL=C"};  // its "no crontab for" in these words
  return o;
}

// Success needs all four: the program started, it exited with 0, it was not stopped for time, and
// its output did not overflow.
bool ended_well(const RunResult &r) { return r.started && r.status == 0 && !r.timed_out && !r.overflowed; }

}  // namespace

bool read_root_crontab(std::string *table, std::string *why) {
  const RunResult r = run_capture({"crontab", "-u", "root", "-l"}, crontab_options(nullptr));
  if (ended_well(r)) {
    *table = r.out;
    return true;
  }
  // A non-zero status is accepted here only when standard error begins with NO_CRONTAB.
  if (r.started && !r.timed_out && !r.overflowed && r.err.rfind(NO_CRONTAB, 0) == 0) {
    table->clear();
    return true;
  }
  *why = run_failure(r, "crontab -l");
  return false;
}

bool write_root_crontab(const std::string &table, std::string *why) {
  // The signals stay held until this object goes out of scope, after crontab has ended.
  const fatal_signals_held held;
  const RunResult r = run_capture({"crontab", "-u", "root", "-"}, crontab_options(&table));
  if (ended_well(r)) return true;
  *why = run_failure(r, "crontab");
  return false;
}

}  // namespace kx7::inst
