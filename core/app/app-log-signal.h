// Application-log entries written from a signal handler, where only
// async-signal-safe calls may be made: the log's path and the local time's
// offset from UTC are fixed beforehand; an entry is built in a fixed buffer
// and appended with one write (no lock taken, never trimmed).
#pragma once

#include <cstddef>

namespace kx7 {

constexpr size_t SIGNAL_LOG_PATH_SIZE = 5000;
constexpr size_t SIGNAL_LOG_ENTRY_SIZE = 2048;  // longer entries are cut

class signal_log {
 public:
  // Fixes the log's path and the UTC offset now (not in a handler).
  void prepare();
  // Appends "stamp: source: " and the parts (ended by nullptr) as one entry,
  // as write_kx7_app_log would. Async-signal-safe; nothing without prepare.
  void write(const char *source, const char *const *parts) const;

 private:
  char path_[SIGNAL_LOG_PATH_SIZE] = {};
  long utc_offset_ = 0;  // seconds east of UTC
};

}  // namespace kx7
