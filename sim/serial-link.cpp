/*
 * Serves the unit's serial port through a pseudo-terminal and a symlink to its slave end, driven
 * by a poll loop. on_ready reads the nonblocking master until it is drained, feeds the bytes to
 * the endpoint, then writes whatever advance returns; on_timer only does the writing. timeout_ms
 * turns the endpoint's next deadline into a poll timeout. close removes the link and both
 * descriptors and can be called again.
 */
#include "serial-link.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "clock.h"

namespace kx7::sim {

SerialLink::~SerialLink() { close(); }

bool SerialLink::open(const std::string &link_path, std::string &err) {
  char name[256] = {0};
  if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0) {
    err = std::string("openpty: ") + std::strerror(errno);
    return false;
  }
  // A nonblocking master lets the read loop stop once the pty is drained and makes a full pty
  // buffer show up as a failed write instead of a stall.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(slave_, F_SETFD, FD_CLOEXEC);
  ::unlink(link_path.c_str());
  // The old link is removed first, because symlink fails when the path already exists.
  if (symlink(name, link_path.c_str()) != 0) {
    err = "symlink " + link_path + ": " + std::strerror(errno);
    close();
    return false;
  }
  link_ = link_path;
  return true;
}

void SerialLink::close() {
  if (!link_.empty()) ::unlink(link_.c_str());
  link_.clear();
  if (master_ >= 0) ::close(master_);
  if (slave_ >= 0) ::close(slave_);
  master_ = slave_ = -1;
}

int SerialLink::timeout_ms(uint64_t now_ns) const {
  const uint64_t due = endpoint_.next_due_ns();
  if (due == UINT64_MAX) return -1;
  if (due <= now_ns) return 0;
  // Rounds up so poll never wakes before the deadline: 1.2 ms left gives 2, not 1.
  return static_cast<int>((due - now_ns + NS_PER_MS - 1) / NS_PER_MS);
}

void SerialLink::on_ready(short revents, uint64_t now_ns) {
  if (revents & POLLIN) {
    uint8_t chunk[4096];
    for (;;) {
      const ssize_t n = ::read(master_, chunk, sizeof chunk);
      if (n <= 0) break;
      endpoint_.receive(chunk, static_cast<size_t>(n), now_ns);
    }
  }
  write_out(now_ns);
}

void SerialLink::on_timer(uint64_t now_ns) { write_out(now_ns); }

void SerialLink::write_out(uint64_t now_ns) {
  const std::vector<uint8_t> out = endpoint_.advance(now_ns);
  size_t done = 0;
  while (done < out.size()) {
    const ssize_t n = ::write(master_, out.data() + done, out.size() - done);
    if (n <= 0) {
      // Nobody reads the line and its buffer is full: the rest is lost.
      endpoint_.drop_answer();
      return;
    }
    done += static_cast<size_t>(n);
  }
}

}  // namespace kx7::sim
