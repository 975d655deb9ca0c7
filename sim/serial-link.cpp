#include "serial-link.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "clock.h"

namespace kx7::sim {

namespace {
constexpr uint8_t LONG_ANSWER_FILLER = 0xEE;  // bytes past the 1024-byte buffer
}

SerialLink::~SerialLink() { close(); }

bool SerialLink::open(const std::string &link_path, std::string &err) {
  char name[256] = {0};
  if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0) {
    err = std::string("openpty: ") + std::strerror(errno);
    return false;
  }
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(slave_, F_SETFD, FD_CLOEXEC);
  ::unlink(link_path.c_str());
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

short SerialLink::poll_events() const {
  return POLLIN;
}

int SerialLink::timeout_ms(uint64_t now_ns) const {
  uint64_t due = UINT64_MAX;
  if (answer_waiting_) due = answer_due_ns_;
  else if (parser_.partial()) due = last_input_ns_ + PARTIAL_FRAME_TTL_NS;
  if (due == UINT64_MAX) return -1;
  if (due <= now_ns) return 0;
  return static_cast<int>((due - now_ns + NS_PER_MS - 1) / NS_PER_MS);
}

void SerialLink::on_ready(short revents, uint64_t now_ns) {
  if (revents & POLLIN) read_input(now_ns);
  answer_frames(now_ns);
}

void SerialLink::on_timer(uint64_t now_ns) {
  if (answer_waiting_ && now_ns >= answer_due_ns_) {
    answer_waiting_ = false;
    flush_output();
  }
  if (!answer_waiting_ && parser_.partial() && now_ns >= last_input_ns_ + PARTIAL_FRAME_TTL_NS)
    parser_.reset();
  answer_frames(now_ns);
}

void SerialLink::read_input(uint64_t now_ns) {
  uint8_t chunk[4096];
  for (;;) {
    const ssize_t n = ::read(master_, chunk, sizeof chunk);
    if (n <= 0) break;
    parser_.feed(chunk, static_cast<size_t>(n));
    last_input_ns_ = now_ns;
  }
}

// One frame at a time: the next is taken only after the last answer left.
void SerialLink::answer_frames(uint64_t now_ns) {
  while (!answer_waiting_ && out_.empty()) {
    const auto f = parser_.next();
    if (!f) return;
    const Answer a = peer_.exchange(f->buffer, Transport::SERIAL, f->send_size, f->recv_size);
    if (a.silent) continue;
    const size_t from_buffer = std::min(a.length, BUFFER_SIZE);
    out_.assign(a.bytes.begin(), a.bytes.begin() + static_cast<long>(from_buffer));
    out_.resize(a.length, LONG_ANSWER_FILLER);
    if (a.delay_ms > 0) {
      answer_waiting_ = true;
      answer_due_ns_ = now_ns + a.delay_ms * NS_PER_MS;
      return;
    }
    flush_output();
  }
}

void SerialLink::flush_output() {
  while (!out_.empty()) {
    const ssize_t n = ::write(master_, out_.data(), out_.size());
    if (n <= 0) {
      // Nobody reads the line and its buffer is full: the rest is lost, as
      // on a real port.
      out_.clear();
      return;
    }
    out_.erase(out_.begin(), out_.begin() + n);
  }
}

}  // namespace kx7::sim
