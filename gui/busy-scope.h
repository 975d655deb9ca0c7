// Counts a section of the window's work during which its timer slots wait:
// an open message box, or a timer slot that is running.
#pragma once

namespace kx7::gui {

class BusyScope {
 public:
  explicit BusyScope(int &count) : count_(count) { ++count_; }
  ~BusyScope() { --count_; }
  BusyScope(const BusyScope &) = delete;
  BusyScope &operator=(const BusyScope &) = delete;

 private:
  int &count_;
};

}  // namespace kx7::gui
