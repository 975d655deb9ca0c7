#include "ftp_server.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "text.h"

#ifndef KX7_FTP_SERVER_SCRIPT
#error "KX7_FTP_SERVER_SCRIPT must name tests/e2e/ftp_server.py"
#endif

namespace kx7::test {

namespace {

// SIGKILL follows after 200 waits of 10 ms, so the server has two seconds to end after SIGTERM.
constexpr int STOP_STEPS = 200;  // of 10 ms
constexpr const char *PYTHON = "/usr/bin/python3";

// The first line the server prints: its port.
std::string read_line(int fd) {
  std::string line;
  char c = 0;
  for (;;) {
    const ssize_t n = read(fd, &c, 1);
    // A read cut short by a signal is retried, not taken as the end.
    if (n < 0 && errno == EINTR) continue;
    // End of pipe or an error ends the line early, so a server that dies before printing gives "".
    if (n <= 0 || c == '\n') return line;
    line += c;
  }
}

}  // namespace

FtpServer::FtpServer(const std::string &scratch)
    : root_(scratch + "/ftp-root"),
      log_(scratch + "/ftp-log"),
      behaviour_(scratch + "/ftp-behaviour"),
      host_("KX7_FTP_HOST", nullptr) {
  std::filesystem::create_directories(root_);
  int out[2];
  if (pipe(out) != 0) throw std::runtime_error("ftp server: pipe");
  pid_ = fork();
  // In the child, stdout becomes the pipe's write end, and both original pipe ends are closed.
  if (pid_ == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    execl(PYTHON, PYTHON, KX7_FTP_SERVER_SCRIPT, root_.c_str(), log_.c_str(), behaviour_.c_str(),
          static_cast<char *>(nullptr));
    _exit(127);
  }
  // The parent closes its write end so that read_line sees end of file once the child exits.
  close(out[1]);
  // A failed fork (negative pid) skips the read and counts as no port; stop then returns at once.
  const std::string port = pid_ > 0 ? read_line(out[0]) : std::string();
  close(out[0]);
  if (port.empty()) {
    stop();
    throw std::runtime_error("ftp server did not start");
  }
  setenv("KX7_FTP_HOST", ("127.0.0.1:" + port).c_str(), 1);
}

FtpServer::~FtpServer() { stop(); }

void FtpServer::stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  const struct timespec step = {0, 10 * 1000 * 1000};
  for (int i = 0; i < STOP_STEPS; ++i) {
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
      pid_ = -1;
      return;
    }
    nanosleep(&step, nullptr);
  }
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

void FtpServer::put(const std::string &name, const std::string &content) const {
  write_text_file(std::filesystem::path(root_) / name, content);
}

void FtpServer::misbehave(const std::string &name, const std::string &mode, long after_bytes) const {
  // Appended, so the rules written earlier stay in the file.
  std::ofstream(behaviour_, std::ios::app) << name << ' ' << mode << ' ' << after_bytes << '\n';
}

std::string FtpServer::events() const { return read_text_file(log_); }

}  // namespace kx7::test
