// A failure said once: the first failure of a spell is logged, the rest are
// not until a success ends the spell (a file or socket that stays broken
// would otherwise fill the application log every few seconds).
#pragma once

namespace kx7::mon {

class failure_spell {
 public:
  // Records an outcome; true when it is a failure that begins a spell.
  bool begins(bool failed) {
    const bool first = failed && !failing_;
    failing_ = failed;
    return first;
  }

 private:
  bool failing_ = false;
};

}  // namespace kx7::mon
