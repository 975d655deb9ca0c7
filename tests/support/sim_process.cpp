/*
 * Runs kx7sim as a child process in its own directory under /tmp and waits for the "ready" file
 * there. Control requests go over the socket at dir/ctl, and received, received_bytes, flash_bytes
 * and flash_status parse the text replies. stop runs from the destructor or a failed start: it
 * ends the child, unmounts the FUSE volume if it is still mounted, and removes the directory only
 * once nothing is mounted there.
 */
#include "sim_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "text.h"
#include "ctl-client.h"

#ifndef KX7SIM_PATH
#error "KX7SIM_PATH must name the kx7sim binary"
#endif

namespace kx7::test {

namespace {

constexpr int START_TIMEOUT_MS = 10000;
constexpr int STOP_TIMEOUT_MS = 10000;
constexpr int POLL_STEP_MS = 10;

void sleep_ms(int ms) {
  timespec ts{ms / 1000, (ms % 1000) * 1000000L};
  // After an interruption by a signal it sleeps on for the time left, which nanosleep wrote back
  // into ts.
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

std::string make_temp_dir(const char *prefix) {
  std::string templ = std::string("/tmp/") + prefix + ".XXXXXX";
  if (mkdtemp(templ.data()) == nullptr)
    throw std::runtime_error(std::string("mkdtemp: ") + std::strerror(errno));
  return templ;
}

bool is_mounted(const std::string &mount_point) {
  std::ifstream in("/proc/mounts");
  std::string device, point, rest;
  // The second field of each /proc/mounts line is the mount point; the rest of the line is
  // skipped.
  while (in >> device >> point && std::getline(in, rest))
    if (point == mount_point) return true;
  return false;
}

// Waits up to timeout_ms for the child; true when it was reaped.
bool reap(pid_t pid, int timeout_ms) {
  for (int waited = 0;; waited += POLL_STEP_MS) {
    const pid_t r = waitpid(pid, nullptr, WNOHANG);
    // ECHILD means there is no such child left to wait for, which counts as reaped.
    if (r == pid || (r < 0 && errno == ECHILD)) return true;
    if (waited >= timeout_ms) return false;
    sleep_ms(POLL_STEP_MS);
  }
}

void lazy_unmount(const std::string &mount_point) {
  const pid_t pid = fork();
  if (pid == 0) {
    // -z detaches the mount even while it is busy.
    execlp("fusermount3", "fusermount3", "-u", "-z", mount_point.c_str(), static_cast<char *>(nullptr));
    _exit(127);
  }
  if (pid > 0) reap(pid, STOP_TIMEOUT_MS);
}

// One request, the whole reply without its end line and last line end.
std::string exchange_line(const std::string &socket_path, const std::string &line) {
  std::string reply;
  if (!sim::ctl_request(socket_path, line, reply)) throw std::runtime_error("kx7sim " + line + ": " + reply);
  // Only one trailing newline is removed.
  if (!reply.empty() && reply.back() == '\n') reply.pop_back();
  return reply;
}

std::vector<uint8_t> parse_hex_bytes(std::istream &in) {
  std::vector<uint8_t> out;
  std::string tok;
  while (in >> tok) out.push_back(static_cast<uint8_t>(std::stoul(tok, nullptr, 16)));
  return out;
}

}  // namespace

SimProcess::SimProcess(const SimOptions &options)
    : dir_(make_temp_dir("kx7sim")), serial_name_(options.serial_name) {
  std::vector<std::string> args = {KX7SIM_PATH, "--dir", dir_, "--serial-name", options.serial_name};
  if (!options.fuse) args.push_back("--no-fuse");
  if (!options.serial) args.push_back("--no-serial");
  if (options.baud != 0) {
    args.push_back("--baud");
    args.push_back(std::to_string(options.baud));
  }
  const std::string log = dir_ + "/sim.log";
  // Built before fork: the child of a threaded test (the GUI's) must not
  // allocate, as another thread may hold the allocator's lock.
  std::vector<char *> argv;
  // argv points into the strings of args, which stays alive in the child until execv.
  for (std::string &a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_ = fork();
  if (pid_ < 0) {
    const std::string why = std::strerror(errno);
    stop();
    throw std::runtime_error("fork: " + why);
  }
  if (pid_ == 0) {
    // The simulator's stdout and stderr go to sim.log, which the start-up error message quotes.
    const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
      dup2(fd, STDOUT_FILENO);
      dup2(fd, STDERR_FILENO);
    }
    execv(argv[0], argv.data());
    _exit(127);
  }
  // Polls every 10 ms for the ready file, so 10000 ms allows about 1000 polls before giving up.
  for (int waited = 0; access((dir_ + "/ready").c_str(), F_OK) != 0; waited += POLL_STEP_MS) {
    const bool exited = waitpid(pid_, nullptr, WNOHANG) == pid_;
    // An exited child is already reaped, so pid_ is cleared and stop does not signal it again.
    if (exited) pid_ = -1;
    if (exited || waited >= START_TIMEOUT_MS) {
      // The log is read before stop, which removes the directory it lives in.
      const std::string why = read_text_file(log);
      stop();
      throw std::runtime_error("kx7sim did not start: " + why);
    }
    sleep_ms(POLL_STEP_MS);
  }
}

SimProcess::~SimProcess() { stop(); }

void SimProcess::stop() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    // SIGTERM gets 10 seconds, then SIGKILL gets another 10.
    if (!reap(pid_, STOP_TIMEOUT_MS)) {
      kill(pid_, SIGKILL);
      reap(pid_, STOP_TIMEOUT_MS);
    }
    pid_ = -1;
  }
  if (dir_.empty()) return;
  if (is_mounted(volume())) lazy_unmount(volume());
  std::error_code ec;
  // The directory is removed only when the volume is no longer mounted, so nothing under a live
  // mount is deleted.
  if (!is_mounted(volume())) std::filesystem::remove_all(dir_, ec);
  // Clearing dir_ makes a second stop a no-op.
  dir_.clear();
}

bool SimProcess::try_ctl(const std::string &line, std::string &reply) {
  // A failed exchange throws; only an error reply gives false.
  reply = exchange_line(dir_ + "/ctl", line);
  return !sim::is_error_reply(reply);
}

std::string SimProcess::ctl(const std::string &line) {
  std::string reply;
  if (!try_ctl(line, reply)) throw std::runtime_error("kx7sim " + line + ": " + reply);
  return reply;
}

std::vector<ReceivedBuffer> SimProcess::received() {
  std::istringstream in(ctl("log list"));
  std::vector<ReceivedBuffer> out;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream f(line);
    ReceivedBuffer r;
    std::string send, recv, address;
    f >> r.index >> r.transport >> r.cmd >> r.sub >> r.seq >> r.outcome >> send >> recv >> r.byte24 >>
        r.byte26 >> address;
    // "-" means the buffer had no serial frame, stored as -1.
    r.send_size = send == "-" ? -1 : std::stoi(send);
    r.recv_size = recv == "-" ? -1 : std::stoi(recv);
    r.flash_address = static_cast<uint32_t>(std::stoul(address, nullptr, 16));
    out.push_back(r);
  }
  return out;
}

std::vector<uint8_t> SimProcess::received_bytes(uint64_t index) {
  std::istringstream in(ctl("log get " + std::to_string(index)));
  std::string summary;
  // The first line is a summary and is skipped; the bytes follow it.
  std::getline(in, summary);
  return parse_hex_bytes(in);
}

std::vector<uint8_t> SimProcess::flash_bytes(uint32_t address, size_t length) {
  constexpr size_t MOST = 4096;  // a "flash get" gives at most this
  std::vector<uint8_t> out;
  // Asks for at most 4096 bytes at a time: length 10000 from address A asks for 4096 at A, 4096 at
  // A+4096 and 1808 at A+8192.
  for (size_t at = 0; at < length; at += MOST) {
    const size_t n = std::min(MOST, length - at);
    std::istringstream in(ctl("flash get " + std::to_string(address + at) + " " + std::to_string(n)));
    std::string byte;
    while (in >> byte) out.push_back(static_cast<uint8_t>(std::stoul(byte, nullptr, 16)));
  }
  return out;
}

std::map<std::string, std::string> SimProcess::flash_status() {
  std::map<std::string, std::string> out;
  std::istringstream in(ctl("flash status"));
  std::string key, value;
  while (in >> key >> value) out[key] = value;
  return out;
}

}  // namespace kx7::test
