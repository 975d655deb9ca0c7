// The monitor's view of the unit as Prometheus metrics in the text
// exposition format, for the node exporter's textfile collector: rewritten
// after every check into the file KX7MON_TEXTFILE names (off when unset),
// by a temporary file in the same directory renamed over it, so a scrape
// never reads half a file.
#pragma once

#include <cstdint>
#include <string>

#include "link/kx7.h"
#include "unit/unit-state.h"

namespace kx7::mon {

struct metrics_view {
  const unit_state *unit = nullptr;  // the last check's state; null while the unit is not found or silent
  int64_t last_image_time = 0;       // the last finished copy, 0 when none is recorded
  int64_t last_check_time = 0;       // the last check that read the unit, 0 before the first
  uint64_t mails_sent = 0;
};

// The file's text: every metric with its HELP and TYPE lines; the unit's
// own metrics only while it answers.
std::string metrics_text(const metrics_view &view);

// With metrics on, rewrites the file: after a check that read the unit
// (reading the configuration too, which holds a part of each channel's
// error count), and after each failed search or read (the unit is down).
void write_check_metrics(_kx7info *dev);
void write_unit_down_metrics();

}  // namespace kx7::mon
