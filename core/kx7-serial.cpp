// Serial-port transport: a 16-byte frame header, the buffer, and a reply of
// a size fixed per command.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "general-functions.h"
#include "kx7-internal.h"
#include "unique-fd.h"

namespace kx7 {

namespace {
constexpr const char *SOURCE = "send_command_kx7_serial_port";
constexpr int FRAME_HEADER = 16;
constexpr int REPLY_WAIT_MS = 5000;  // the whole wait for one reply

// Bytes of the buffer to send after the frame header, and bytes of reply to read back.
struct serial_sizes {
  int send;
  int receive;
};

// Send and receive sizes by command; -1 means the command has no serial frame.
serial_sizes sizes_for(const unsigned char *buf) {
  // Commands without data send and receive 256 bytes. A buffer read, or flash sub-command 0,
  // receives 768 bytes. A buffer write, or flash sub-command 2, sends 768. Any other command gets
  // -1.
  switch (buf[hdr::CMD]) {
    case CMD_SET_POINTERS:
    case CMD_RESET_POINTERS:
    case CMD_BUZZER:
    case CMD_FACTORY_DEFAULTS:
    case CMD_REBUILD_COMPARE:
      return {256, 256};
    case CMD_READ_BUFFER:
      return {256, 768};
    case CMD_WRITE_BUFFER:
      return {768, 256};
    case CMD_FLASH_SUPPORT:
      if (buf[hdr::SUB] == 0) return {256, 768};
      if (buf[hdr::SUB] == 2) return {768, 256};
      return {-1, -1};
    default:
      return {-1, -1};
  }
}

// The frame always holds the whole buffer, but only FRAME_HEADER + sz.send bytes are written. The
// sizes are little-endian: 768 becomes 00 03. Bytes 6 and 11 to 14 stay zero.
void build_frame(const unsigned char *buf, serial_sizes sz, std::array<unsigned char, FRAME_HEADER + CMD_BUFF_SIZE> &frame) {
  frame.fill(0);
  std::memcpy(frame.data(), "remote", 6);
  frame[7] = sz.send & 0xFF;
  frame[8] = (sz.send >> 8) & 0xFF;
  frame[9] = sz.receive & 0xFF;
  frame[10] = (sz.receive >> 8) & 0xFF;
  frame[15] = 0x0D;
  std::memcpy(frame.data() + FRAME_HEADER, buf, CMD_BUFF_SIZE);
}

using clock = std::chrono::steady_clock;

// Clamps the time left to 0, so 0 means the deadline has passed and is never used as a poll
// timeout.
int ms_left(clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// The port is non-blocking: a full output queue is waited out in poll.
bool write_frame(int fd, const unsigned char *data, int len) {
  // The write has its own 5000 ms limit, separate from the reply's.
  const auto deadline = clock::now() + std::chrono::milliseconds(REPLY_WAIT_MS);
  int done = 0;
  while (done < len) {
    const ssize_t n = write(fd, data + done, len - done);
    if (n > 0) {
      done += static_cast<int>(n);
      continue;
    }
    // EAGAIN, EINTR and a zero-byte write lead to a wait. Any other error returns false, with
    // errno kept for the caller's log.
    if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
    const int wait = ms_left(deadline);
    if (wait == 0) {
      // ETIMEDOUT is set so the caller's strerror message says why the write stopped.
      errno = ETIMEDOUT;
      return false;
    }
    pollfd p{fd, POLLOUT, 0};
    // The poll result is not checked: the write is simply tried again, and the deadline ends the
    // loop.
    poll(&p, 1, wait);
  }
  return true;
}

// Reads up to `want` bytes into buf, never past it; returns the count read.
int read_reply(int fd, unsigned char *buf, int want) {
  const auto deadline = clock::now() + std::chrono::milliseconds(REPLY_WAIT_MS);
  int total = 0;
  while (total < want) {
    const int wait = ms_left(deadline);
    if (wait == 0) break;
    pollfd p{fd, POLLIN, 0};
    // A poll timeout or error loops back, and ms_left then ends the loop at the deadline.
    if (poll(&p, 1, wait) <= 0) continue;
    int waiting = 0;
    if (ioctl(fd, FIONREAD, &waiting) != 0) {
      log_device_error(SOURCE, "ioctl for bytes in input buffer: %s", std::strerror(errno));
      // If the count of waiting bytes is unknown, the code asks for all that is still wanted; the
      // non-blocking read returns only what is there.
      waiting = want - total;
    }
    if (waiting <= 0) {
      sleep_ms(1);  // readable without data (hang-up): do not spin
      continue;
    }
    // The chunk never goes past want. With want 768, total 700 and 100 bytes waiting, the chunk is
    // 68.
    const int chunk = waiting < want - total ? waiting : want - total;
    const ssize_t n = read(fd, buf + total, chunk);
    if (n > 0) total += static_cast<int>(n);
  }
  return total;
}
}  // namespace

int ser_send_size(const unsigned char *buf) { return sizes_for(buf).send; }

int ser_recieve_size(const unsigned char *buf) { return sizes_for(buf).receive; }

int open_serial_port(const char *path) {
  constexpr const char *PORT = "Serial Port";
  // O_NONBLOCK is why write_frame and read_reply wait in poll rather than in write or read.
  const int fd = open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    log_device_error(PORT, "unable to open %s:  %s\n", path, std::strerror(errno));
    return fd;
  }
  termios tio{};
  if (tcgetattr(fd, &tio) != 0)
    log_device_error(PORT, "unable to get attributes for %s:  %s\n", path, std::strerror(errno));
  // Clearing these flags gives raw bytes with no translation or echo. c_cflag keeps what tcgetattr
  // returned.
  tio.c_iflag = 0;
  tio.c_oflag = 0;
  tio.c_lflag = 0;
  if (cfsetispeed(&tio, B38400) != 0)
    log_device_error(PORT, "unable to set input baud rate for %s:  %s\n", path, std::strerror(errno));
  if (cfsetospeed(&tio, B38400) != 0)
    log_device_error(PORT, "unable to set output baud rate for %s:  %s\n", path, std::strerror(errno));
  if (tcsetattr(fd, TCSANOW, &tio) != 0)
    log_device_error(PORT, "unable to reset attributes for %s:  %s\n", path, std::strerror(errno));
  // A late reply to an earlier exchange must not be taken for this one.
  tcflush(fd, TCIFLUSH);
  return fd;
}

// The port is opened for each exchange and closed by unique_fd on every return. cmd and sub are
// saved first because the reply is read over buf.
int send_command_kx7_serial_port(_kx7info *info, unsigned char *buf) {
  const unsigned char cmd = buf[hdr::CMD];
  const unsigned char sub = buf[hdr::SUB];
  const serial_sizes sz = sizes_for(buf);
  if (sz.send < 0) {
    log_device_error(SOURCE, "command %d sub-command %d has no serial frame", cmd, sub);
    return -1;
  }
  std::array<unsigned char, FRAME_HEADER + CMD_BUFF_SIZE> frame;
  build_frame(buf, sz, frame);

  unique_fd fd(open_serial_port(info->path));
  if (!fd.valid()) return -1;
  if (!write_frame(fd.get(), frame.data(), FRAME_HEADER + sz.send)) {
    log_device_error(SOURCE, "write1: %s", std::strerror(errno));
    return -1;
  }
  const int total = read_reply(fd.get(), buf, sz.receive);
  // A short reply returns -1, not KX7_BUSY, so send_command_kx7 does not retry it.
  if (total < sz.receive) {
    log_device_error(SOURCE, "read count error: read_total = %d; recieve_size = %d", total, sz.receive);
    return -1;
  }
  return judge_reply(buf, cmd, sub);
}

}  // namespace kx7
