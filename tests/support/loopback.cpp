#include "loopback.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace kx7::test {

LoopbackPort::LoopbackPort(Mode mode) {
  // A listening socket is non-blocking so that accept in connected() returns at once when nothing
  // waits.
  const int flags = mode == Mode::listening ? SOCK_NONBLOCK | SOCK_CLOEXEC : SOCK_CLOEXEC;
  fd_ = socket(AF_INET, SOCK_STREAM | flags, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  // The zeroed address leaves port 0, so bind picks a free port; getsockname then reads that port
  // back.
  if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr *>(&addr), len) != 0 ||
      (mode == Mode::listening && listen(fd_, 8) != 0) ||
      getsockname(fd_, reinterpret_cast<sockaddr *>(&addr), &len) != 0) {
    // errno is kept before close can change it.
    const std::string why = std::strerror(errno);
    if (fd_ >= 0) close(fd_);
    throw std::runtime_error("loopback port: " + why);
  }
  host_ = "127.0.0.1:" + std::to_string(ntohs(addr.sin_port));
}

LoopbackPort::~LoopbackPort() { close(fd_); }

bool LoopbackPort::connected() const {
  const int client = accept(fd_, nullptr, nullptr);
  if (client < 0) return false;
  close(client);
  return true;
}

}  // namespace kx7::test
