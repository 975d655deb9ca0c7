/*
 * Sends one request over the simulator's Unix control socket and collects the reply. Each request
 * opens a fresh connection, writes the line with a newline, reads until the reply ends with the
 * end line and closes the socket. run_ctl_client builds that line by joining the words after the
 * directory with single spaces, prints the reply and turns it into an exit status.
 */
#include "ctl-client.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "sim-dir.h"

namespace kx7::sim {

namespace {

// The limit applies to each wait for more data, not to the whole reply.
constexpr int REPLY_TIMEOUT_MS = 30000;

int connect_to(const std::string &path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // The path must fit together with its terminating NUL; a longer one is refused before any socket
  // is made.
  if (path.size() >= sizeof addr.sun_path) return -1;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

bool send_all(int fd, const std::string &s) {
  size_t done = 0;
  while (done < s.size()) {
    // MSG_NOSIGNAL makes a closed peer return an error instead of raising SIGPIPE; an interrupted
    // send is retried, and a send of zero bytes counts as failure.
    const ssize_t n = send(fd, s.data() + done, s.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Reads up to and including the end line; false on timeout or a lost link.
bool read_reply(int fd, std::string &reply) {
  // A leading newline is added before matching so an end line that is the very first line still
  // matches. Trimming end.size() - 1 removes the end line and its newline but keeps the newline
  // before it: for a reply "a\nE\n" with end line E, "a\n" remains.
  const std::string end = std::string("\n") + END_LINE + "\n";
  for (;;) {
    const std::string framed = "\n" + reply;
    if (framed.size() >= end.size() && framed.compare(framed.size() - end.size(), end.size(), end) == 0) {
      reply.resize(reply.size() - (end.size() - 1));
      return true;
    }
    pollfd p = {fd, POLLIN, 0};
    const int r = poll(&p, 1, REPLY_TIMEOUT_MS);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    char chunk[4096];
    const ssize_t n = read(fd, chunk, sizeof chunk);
    // Zero bytes means the simulator closed the socket before the end line came.
    if (n <= 0) return false;
    reply.append(chunk, static_cast<size_t>(n));
  }
}

}  // namespace

bool ctl_request(const std::string &socket_path, const std::string &line, std::string &reply) {
  reply.clear();
  const int fd = connect_to(socket_path);
  if (fd < 0) {
    reply = "cannot reach " + socket_path + ": " + std::strerror(errno);
    return false;
  }
  const bool ok = send_all(fd, line + "\n") && read_reply(fd, reply);
  close(fd);
  // Any partial reply is discarded in favour of a fixed message.
  if (!ok) reply = "no reply";
  return ok;
}

// True when the reply starts with the error prefix.
bool is_error_reply(const std::string &reply) { return reply.rfind(ERR_PREFIX, 0) == 0; }

int run_ctl_client(int argc, char **argv) {
  // argv: kx7sim ctl DIR WORDS...
  if (argc < 4) {
    std::fprintf(stderr, "usage: kx7sim ctl DIR REQUEST...\n");
    return 2;
  }
  std::string line;
  for (int i = 3; i < argc; ++i) {
    if (i > 3) line += ' ';
    line += argv[i];
  }
  std::string reply;
  // The socket path is derived from the simulator directory given as argv[2].
  if (!ctl_request(SimDir{argv[2]}.control_socket(), line, reply)) {
    std::fprintf(stderr, "kx7sim ctl: %s\n", reply.c_str());
    return 2;
  }
  // The reply is printed exactly as received, with no newline added.
  std::fputs(reply.c_str(), stdout);
  return is_error_reply(reply) ? 1 : 0;
}

}  // namespace kx7::sim
