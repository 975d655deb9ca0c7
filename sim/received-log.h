// Every command buffer the unit received, in arrival order, so tests can
// assert what the host sent. Numbered from 1; the oldest entries are dropped
// past a bound so a long demo does not grow without end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

#include "protocol.h"

namespace kx7::sim {

struct Received {
  uint64_t index = 0;
  Transport transport = Transport::FILE;
  Buffer bytes{};
  int send_size = -1;  // serial frame sizes; -1 for the file
  int recv_size = -1;
  std::string outcome;  // done, refused-N, noanswer, unplugged, badecho, short, long, corrupt
};

class ReceivedLog {
 public:
  static constexpr size_t KEEP = 10000;

  Received &add(Transport t, const Buffer &bytes, int send_size, int recv_size);
  const Received *find(uint64_t index) const;
  uint64_t count() const { return next_ - 1; }
  void clear();
  // "INDEX TRANSPORT CMD SUB SEQ OUTCOME SEND RECV B24 B26 ADDR": B24 and
  // B26 are request bytes 24 and 26 (log block number and last-block flag),
  // ADDR bytes 60-63 (the flash address) in hex.
  static std::string line(const Received &r);
  const std::deque<Received> &entries() const { return entries_; }

 private:
  std::deque<Received> entries_;
  uint64_t next_ = 1;
};

}  // namespace kx7::sim
