// The command file "kx7cmd" as the unit presents it on its volume: a plain
// file, except that a complete command buffer written to it is carried out
// and the file then holds the reply.
//
// The host writes each buffer twice (once through the cache, once with
// direct I/O) before it reads the reply back. The second write of the same
// bytes is the same delivery, not a new command: it is ignored and the file
// keeps the reply. A read, a new file or an unlink ends a delivery, so a
// host that retries the same bytes after reading "not processed" is heard
// again.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "peer.h"

namespace kx7::sim {

class CommandFile {
 public:
  explicit CommandFile(Peer &peer) : peer_(peer) {}

  bool exists() const { return exists_; }
  mode_t mode() const { return mode_; }
  size_t size() const { return content_.size(); }
  // Changes with every new file, so a handle to an unlinked file goes stale.
  uint64_t generation() const { return generation_; }

  void create(mode_t mode);
  void unlink();
  void set_mode(mode_t mode) { mode_ = mode & 07777; }
  void truncate(size_t size);

  // Bytes written, or -errno. delay_ms: how long the unit takes to answer.
  long write(const uint8_t *data, size_t size, size_t offset, unsigned &delay_ms);
  size_t read(uint8_t *out, size_t size, size_t offset);

 private:
  void end_delivery() { delivering_ = false; }

  Peer &peer_;
  bool exists_ = false;
  mode_t mode_ = 0600;
  uint64_t generation_ = 0;
  std::vector<uint8_t> content_;
  size_t fresh_end_ = 0;  // bytes from 0 written since the last command
  bool delivering_ = false;
  Buffer last_received_{};
  Buffer last_result_{};  // what the file showed after that command
};

}  // namespace kx7::sim
