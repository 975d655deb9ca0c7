// A TCP port on 127.0.0.1 that no one answers, for tests of what would
// connect to a server.
#pragma once

#include <string>

namespace kx7::test {

class LoopbackPort {
 public:
  // Listening: whatever connects stays queued unanswered, so a test can tell
  // whether anything tried. Closed: bound but not listening, so every
  // connection is refused at once. Throws when no port can be had.
  enum class Mode { listening, closed };
  explicit LoopbackPort(Mode mode);
  ~LoopbackPort();
  LoopbackPort(const LoopbackPort &) = delete;
  LoopbackPort &operator=(const LoopbackPort &) = delete;

  // "127.0.0.1:PORT", as the programs' SMTP host setting takes it.
  const std::string &host() const { return host_; }
  // Whether a connection is waiting (listening only); takes it and closes it.
  bool connected() const;

 private:
  int fd_ = -1;
  std::string host_;
};

}  // namespace kx7::test
