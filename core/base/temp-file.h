// A temporary file that is removed however the program ends: when the
// guard goes, or by a terminating signal (fatal-signals.h) meanwhile, so a
// half-written file never outlives its writer.
#pragma once

#include <memory>
#include <string>

#include "base/fatal-signals.h"

namespace kx7 {

class temp_file_guard {
 public:
  explicit temp_file_guard(const std::string &path);
  // Removes the file unless keep() was called.
  ~temp_file_guard();
  temp_file_guard(const temp_file_guard &) = delete;
  temp_file_guard &operator=(const temp_file_guard &) = delete;
  // The file was moved into place, or is the caller's now: leave it.
  void keep();

 private:
  int slot_ = -1;  // in the table the signal handler reads; -1 when full
  std::string path_;
  bool kept_ = false;
  std::unique_ptr<fatal_signal_hook> hook_;
};

}  // namespace kx7
