// The control socket: a Unix stream socket taking one request per line and
// answering with reply lines ended by a "." line.
#pragma once

#include <poll.h>

#include <string>
#include <vector>

#include "peer.h"

namespace kx7::sim {

class ControlServer {
 public:
  explicit ControlServer(Peer &peer) : peer_(peer) {}
  ~ControlServer();
  ControlServer(const ControlServer &) = delete;
  ControlServer &operator=(const ControlServer &) = delete;

  bool open(const std::string &path, std::string &err);
  void close();

  // Adds the listener and every client to the poll set.
  void add_to(std::vector<pollfd> &fds) const;
  // Handles whatever poll reported for the descriptors it added.
  void handle(const std::vector<pollfd> &fds);

 private:
  struct Client {
    int fd;
    std::string in;
    std::string out;
  };
  static constexpr size_t MAX_LINE = 65536;

  void accept_clients();
  // False when the client is gone.
  bool serve(Client &c, short revents);
  void answer_lines(Client &c);

  Peer &peer_;
  int listener_ = -1;
  std::string path_;
  std::vector<Client> clients_;
};

}  // namespace kx7::sim
