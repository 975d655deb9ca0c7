// The monitor's view of the unit as Prometheus metrics in the text
// exposition format, for the node exporter's textfile collector: rewritten
// after every check into the file KX7MON_TEXTFILE names (off when unset),
// by a temporary file in the same directory renamed over it, so a scrape
// never reads half a file. Only a regular file (or nothing) at that name is
// replaced: a device, FIFO, directory or link there is left alone, and named
// once in the application log.
#pragma once

#include <cstdint>
#include <string>

#include "unit/unit-state.h"

namespace kx7::mon {

struct metrics_view {
  const unit_state *unit = nullptr;  // the last check's state; null while the unit is not found or silent
  int64_t last_image_time = 0;       // the last finished copy, 0 when none is recorded
  int64_t last_check_time = 0;       // the monitor's last check, answered or not; 0 before the first
  uint64_t mails_sent = 0;
};

// The file's text: every metric with its HELP and TYPE lines; the unit's
// own metrics only while it answers.
std::string metrics_text(const metrics_view &view);

// True when KX7MON_TEXTFILE names a file. Each check then reads the
// configuration too, which holds a part of each channel's error count.
bool metrics_on();
// With metrics on, rewrites the file: after a check that read the unit,
// and after each failed search or read (the unit is down).
void write_check_metrics(const unit_state &state);
void write_unit_down_metrics();

}  // namespace kx7::mon
