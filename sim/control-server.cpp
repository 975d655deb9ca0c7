/*
 * Serves the control socket from the caller's poll loop: add_to puts the listener and each client
 * into the poll set, and handle then acts on what poll reported. Each client's input is buffered,
 * split into lines, and every line goes to Peer::control. The reply text and an END_LINE
 * terminator are queued on the client's output, which is flushed without blocking. close drops
 * every client, closes the listener and removes the socket file.
 */
#include "control-server.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "sim-dir.h"

namespace kx7::sim {

// Closing here also removes the socket file when open succeeded.
ControlServer::~ControlServer() { close(); }

bool ControlServer::open(const std::string &path, std::string &err) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // sun_path must hold the path plus its terminating NUL, which the memcpy below copies too.
  if (path.size() >= sizeof addr.sun_path) {
    err = "control socket path too long: " + path;
    return false;
  }
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (listener_ < 0) {
    err = std::string("socket: ") + std::strerror(errno);
    return false;
  }
  ::unlink(path.c_str());
  // The unlink just above removes a socket file left at the path, since bind fails on an existing
  // one; the listen backlog is 16.
  if (bind(listener_, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || listen(listener_, 16) != 0) {
    err = "bind " + path + ": " + std::strerror(errno);
    // path_ is set only after success, so this close releases the descriptor without unlinking the
    // path.
    close();
    return false;
  }
  path_ = path;
  return true;
}

// Calling it again does nothing more: the client list is empty, the listener is -1 and path_ is
// cleared.
void ControlServer::close() {
  for (Client &c : clients_) ::close(c.fd);
  clients_.clear();
  if (listener_ >= 0) ::close(listener_);
  listener_ = -1;
  if (!path_.empty()) ::unlink(path_.c_str());
  path_.clear();
}

void ControlServer::add_to(std::vector<pollfd> &fds) const {
  if (listener_ >= 0) fds.push_back({listener_, POLLIN, 0});
  // POLLOUT is asked for only while output is pending, so poll does not wake repeatedly on an idle
  // writable socket.
  for (const Client &c : clients_)
    fds.push_back({c.fd, static_cast<short>(POLLIN | (c.out.empty() ? 0 : POLLOUT)), 0});
}

// Failed clients are closed and erased after the scan, and new connections are accepted last, so
// clients added now are first polled in the next round.
void ControlServer::handle(const std::vector<pollfd> &fds) {
  bool accept_now = false;
  std::vector<int> gone;
  for (const pollfd &p : fds) {
    if (p.revents == 0) continue;
    if (p.fd == listener_) {
      accept_now = true;
      continue;
    }
    auto it = std::find_if(clients_.begin(), clients_.end(), [&](const Client &c) { return c.fd == p.fd; });
    if (it != clients_.end() && !serve(*it, p.revents)) gone.push_back(it->fd);
  }
  for (int fd : gone) {
    ::close(fd);
    clients_.erase(std::remove_if(clients_.begin(), clients_.end(), [&](const Client &c) { return c.fd == fd; }),
                   clients_.end());
  }
  if (accept_now) accept_clients();
}

void ControlServer::accept_clients() {
  for (;;) {
    // The listener is non-blocking, so this drains every pending connection and stops when accept4
    // fails, e.g. with EAGAIN.
    const int fd = accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    clients_.push_back({fd, {}, {}});
  }
}

bool ControlServer::serve(Client &c, short revents) {
  if (revents & POLLIN) {
    char chunk[4096];
    const ssize_t n = ::read(c.fd, chunk, sizeof chunk);
    // End of input drops the client only when no reply is still waiting to be sent.
    if (n == 0 && c.out.empty()) return false;
    if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
    if (n > 0) c.in.append(chunk, static_cast<size_t>(n));
    // A client holding more than MAX_LINE bytes with no newline is dropped.
    if (c.in.size() > MAX_LINE && c.in.find('\n') == std::string::npos) return false;
    answer_lines(c);
  } else if (revents & (POLLHUP | POLLERR | POLLNVAL)) {
    return false;
  }
  while (!c.out.empty()) {
    // MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE; any error but
    // EAGAIN or EINTR drops the client, while those two keep the rest for the next POLLOUT.
    const ssize_t n = send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL);
    if (n < 0) return errno == EAGAIN || errno == EINTR;
    c.out.erase(0, static_cast<size_t>(n));
  }
  return true;
}

void ControlServer::answer_lines(Client &c) {
  size_t nl;
  while ((nl = c.in.find('\n')) != std::string::npos) {
    std::string line = c.in.substr(0, nl);
    c.in.erase(0, nl + 1);
    // Strips the CR of a CRLF line ending.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const ControlReply r = peer_.control(line);
    // An empty reply text, such as ok(""), sends only the terminator line.
    if (!r.text.empty()) c.out += r.text + "\n";
    c.out += std::string(END_LINE) + "\n";
  }
}

}  // namespace kx7::sim
