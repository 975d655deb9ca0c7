/*
 * Models a command file in memory. Writes collect bytes, and once an unbroken run from offset 0
 * covers a whole buffer that begins with the signature, that buffer goes to the peer and the
 * answer replaces it in the content. Repeating the same command before any read returns the stored
 * answer without a new exchange. Reads, create and unlink call end_delivery, and create and unlink
 * also empty the content and bump generation_.
 */
#include "command-file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace kx7::sim {

namespace {
constexpr size_t MAX_FILE_SIZE = 1 << 20;

bool is_command(const std::vector<uint8_t> &c) {
  return c.size() >= BUFFER_SIZE && std::memcmp(c.data(), SIGNATURE, SIGNATURE_LEN) == 0;
}
}  // namespace

void CommandFile::create(mode_t mode) {
  exists_ = true;
  // Only the permission and special bits of mode are kept.
  mode_ = mode & 07777;
  ++generation_;
  content_.clear();
  fresh_end_ = 0;
  end_delivery();
}

void CommandFile::unlink() {
  exists_ = false;
  ++generation_;
  content_.clear();
  fresh_end_ = 0;
  end_delivery();
}

void CommandFile::truncate(size_t size) {
  content_.resize(std::min(size, MAX_FILE_SIZE));
  fresh_end_ = std::min(fresh_end_, content_.size());
}

long CommandFile::write(const uint8_t *data, size_t size, size_t offset, unsigned &delay_ms) {
  delay_ms = 0;
  // Tested as size > MAX - offset so that offset + size cannot overflow.
  if (offset > MAX_FILE_SIZE || size > MAX_FILE_SIZE - offset) return -EFBIG;
  // Kept so that a refused write leaves the content as it was.
  const std::vector<uint8_t> before = content_;
  if (content_.size() < offset + size) content_.resize(offset + size);
  std::memcpy(content_.data() + offset, data, size);
  // A write at offset 0 starts a new buffer; later pieces must join on.
  if (offset == 0) fresh_end_ = size;
  else if (offset <= fresh_end_) fresh_end_ = std::max(fresh_end_, offset + size);
  // For example, 512 bytes at 0 and then 512 at 512 reach 1024; a piece at 600 after 512 bytes
  // leaves a gap and is not joined.
  const bool complete = fresh_end_ >= BUFFER_SIZE && is_command(content_);
  if (!complete) {
    // A partial buffer is accepted unless the peer is unplugged, in which case the write is rolled
    // back with EIO.
    if (!peer_.unplugged()) return static_cast<long>(size);
    content_ = before;
    return -EIO;
  }
  fresh_end_ = 0;
  Buffer cmd{};
  std::memcpy(cmd.data(), content_.data(), BUFFER_SIZE);
  if (delivering_ && cmd == last_received_) {
    std::memcpy(content_.data(), last_result_.data(), BUFFER_SIZE);
    return static_cast<long>(size);
  }
  const Answer a = peer_.exchange(cmd, Transport::FILE);
  // A peer that does not answer rolls the write back and reports EIO.
  if (a.silent) {
    content_ = before;
    return -EIO;
  }
  delay_ms = a.delay_ms;
  std::memcpy(content_.data(), a.bytes.data(), BUFFER_SIZE);
  delivering_ = true;
  last_received_ = cmd;
  last_result_ = a.bytes;
  return static_cast<long>(size);
}

size_t CommandFile::read(uint8_t *out, size_t size, size_t offset) {
  end_delivery();
  if (offset >= content_.size()) return 0;
  const size_t n = std::min(size, content_.size() - offset);
  std::memcpy(out, content_.data() + offset, n);
  return n;
}

}  // namespace kx7::sim
