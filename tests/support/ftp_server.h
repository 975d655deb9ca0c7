// A real FTP server on loopback for the firmware download tests: the
// pyftpdlib server of tests/e2e/ftp_server.py serving a directory to the
// firmware account, stopped (SIGTERM, then SIGKILL) with the object.
#pragma once

#include <sys/types.h>

#include <string>

#include "scoped.h"

namespace kx7::test {

class FtpServer {
 public:
  // Serves a fresh directory under scratch and points KX7_FTP_HOST at it
  // for the life of the object; throws when the server does not start.
  explicit FtpServer(const std::string &scratch);
  ~FtpServer();
  FtpServer(const FtpServer &) = delete;
  FtpServer &operator=(const FtpServer &) = delete;

  // A file the server offers.
  void put(const std::string &name, const std::string &content) const;
  // Downloads of name from now on send after_bytes bytes, then "abort"
  // (426) or "stall".
  void misbehave(const std::string &name, const std::string &mode, long after_bytes) const;
  // The server's events ("connect", "RETR name" for a file sent whole).
  std::string events() const;

 private:
  void stop();

  std::string root_, log_, behaviour_;
  pid_t pid_ = -1;
  ScopedEnv host_;
};

}  // namespace kx7::test
