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

#include "link/bytes.h"
#include "base/clock.h"
#include "internal/kx7-internal.h"
#include "base/unique-fd.h"

namespace kx7 {

namespace {
constexpr const char *SOURCE = "send_command_kx7_serial_port";
// write_frame uses the same bound for getting a frame out.
constexpr int REPLY_WAIT_MS = 5000;  // the whole wait for one reply

// Byte counts of the part of the buffer sent after the frame header and of the reply expected.
struct serial_sizes {
  int send;
  int receive;
};

// Send and receive sizes by command; -1 means the command has no serial frame.
serial_sizes sizes_for(const unsigned char *buf) {
  // 256 bytes is the command header alone and 768 is the header plus the 512-byte data block:
  // reads get data back and writes send it.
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
      // A flash mode other than read or write has no frame and is refused before the port is
      // opened.
      if (buf[hdr::SUB] == flash::READ) return {256, 768};
      if (buf[hdr::SUB] == flash::WRITE) return {768, 256};
      return {-1, -1};
    default:
      return {-1, -1};
  }
}

using frame_bytes = std::array<unsigned char, frame::HEADER_SIZE + CMD_BUFF_SIZE>;

// The frame is a zeroed header holding the magic text, both sizes little-endian and an end mark,
// followed by the whole buffer; only HEADER_SIZE plus the send size of it is written.
void build_frame(const unsigned char *buf, serial_sizes sz, frame_bytes &out) {
  out.fill(0);
  std::memcpy(out.data() + frame::MAGIC, "remote", frame::MAGIC_LEN);
  put_le16(out.data() + frame::SEND_SIZE, static_cast<unsigned>(sz.send));
  put_le16(out.data() + frame::RECEIVE_SIZE, static_cast<unsigned>(sz.receive));
  out[frame::END_MARK] = frame::END_MARK_VALUE;
  std::memcpy(out.data() + frame::HEADER_SIZE, buf, CMD_BUFF_SIZE);
}

using clock = std::chrono::steady_clock;

// Clamped at 0, so poll is never handed a negative timeout, which would wait without end; 0 means
// the deadline has passed.
int ms_left(clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// The port is non-blocking: a full output queue is waited out in poll.
bool write_frame(int fd, const unsigned char *data, int len) {
  const auto deadline = clock::now() + std::chrono::milliseconds(REPLY_WAIT_MS);
  int done = 0;
  while (done < len) {
    const ssize_t n = write(fd, data + done, len - done);
    if (n > 0) {
      done += static_cast<int>(n);
      continue;
    }
    // A write of nothing, EAGAIN or EINTR waits for room; any other error ends the write.
    if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
    const int wait = ms_left(deadline);
    if (wait == 0) {
      // Set so that the caller's log line shows a timeout.
      errno = ETIMEDOUT;
      return false;
    }
    pollfd p{fd, POLLOUT, 0};
    // The poll result is not checked: the loop tries write again and checks the deadline anew.
    poll(&p, 1, wait);
  }
  return true;
}

enum class read_end { complete, timed_out, failed };

// Gathers this exchange's reply until the deadline. A hung-up or failing
// line ends the wait at once with one log line: it will not get better
// within the exchange, and polling it would spin.
read_end read_reply(int fd, const char *path, serial_reply &r) {
  // Fixed once, so bytes arriving in pieces do not stretch the wait.
  const auto deadline = clock::now() + std::chrono::milliseconds(REPLY_WAIT_MS);
  while (!serial_reply_complete(r)) {
    const int wait = ms_left(deadline);
    if (wait == 0) return read_end::timed_out;
    pollfd p{fd, POLLIN, 0};
    const int ready = poll(&p, 1, wait);
    // An interrupted poll goes round again with the time left worked out anew.
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) {
      log_device_error(SOURCE, "poll %s: %s", path, std::strerror(errno));
      return read_end::failed;
    }
    // A poll that timed out goes back to the top, where ms_left returns 0 and the wait ends as
    // timed out.
    if (ready == 0) continue;
    int waiting = 0;
    const bool counted = ioctl(fd, FIONREAD, &waiting) == 0;
    if (!counted || waiting <= 0) {
      if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) {
        log_device_error(SOURCE, "%s hung up or failed (poll events 0x%x)", path, static_cast<unsigned>(p.revents));
        return read_end::failed;
      }
      if (!counted) {
        log_device_error(SOURCE, "ioctl for bytes in input buffer: %s", std::strerror(errno));
        return read_end::failed;
      }
      sleep_ms(1);  // readable without data: do not spin
      continue;
    }
    // The read is bounded by the room serial_reply_room reports, so bytes are never written past
    // the reply buffer.
    const int room = serial_reply_room(r);
    const ssize_t n = read(fd, r.bytes + r.have, waiting < room ? waiting : room);
    if (n < 0 && errno != EAGAIN && errno != EINTR) {
      log_device_error(SOURCE, "read %s: %s", path, std::strerror(errno));
      return read_end::failed;
    }
    // serial_reply_took may drop leading bytes that cannot start this reply, so have can shrink
    // here.
    if (n > 0) serial_reply_took(r, static_cast<int>(n));
  }
  return read_end::complete;
}
}  // namespace

int ser_send_size(const unsigned char *buf) { return sizes_for(buf).send; }

int ser_recieve_size(const unsigned char *buf) { return sizes_for(buf).receive; }

// Failures to set attributes are logged but do not stop the open: the descriptor is still
// returned.
int open_serial_port(const char *path) {
  constexpr const char *PORT = "Serial Port";
  const int fd = open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    log_device_error(PORT, "unable to open %s:  %s\n", path, std::strerror(errno));
    return fd;
  }
  termios tio{};
  if (tcgetattr(fd, &tio) != 0)
    log_device_error(PORT, "unable to get attributes for %s:  %s\n", path, std::strerror(errno));
  // Cleared flags turn off input translation, output processing, echo and line editing, so bytes
  // pass as they are.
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

// Each exchange opens the port anew; unique_fd closes it on every return.
int send_command_kx7_serial_port(_kx7info *info, unsigned char *buf) {
  const unsigned char cmd = buf[hdr::CMD];
  const unsigned char sub = buf[hdr::SUB];
  const serial_sizes sz = sizes_for(buf);
  if (sz.send < 0) {
    log_device_error(SOURCE, "command %d sub-command %d has no serial frame", cmd, sub);
    return -1;
  }
  frame_bytes out;
  build_frame(buf, sz, out);

  unique_fd fd(open_serial_port(info->path));
  if (!fd.valid()) return -1;
  // For a buffer write this is the frame header plus 768 bytes: the command header and the data
  // block.
  if (!write_frame(fd.get(), out.data(), frame::HEADER_SIZE + sz.send)) {
    log_device_error(SOURCE, "write1: %s", std::strerror(errno));
    return -1;
  }
  serial_reply reply;
  // The key from the request's command, sub-command and sequence bytes lets serial_reply_took
  // discard bytes from a late or foreign reply.
  start_serial_reply(reply, sz.receive, key_of(buf));
  const read_end end = read_reply(fd.get(), info->path, reply);
  // Dropped bytes are logged whatever the outcome of the read.
  if (reply.dropped > 0)
    log_device_error(SOURCE, "dropped %ld bytes that did not answer command %d sub-command %d", reply.dropped, cmd,
                     sub);
  if (end == read_end::failed) return -1;
  if (end == read_end::timed_out) {
    log_device_error(SOURCE, "read count error: read_total = %d; recieve_size = %d", reply.have, sz.receive);
    return -1;
  }
  // Only the bytes gathered are copied; past them buf keeps the request.
  std::memcpy(buf, reply.bytes, static_cast<size_t>(reply.have));
  // 0 when the unit answered done, KX7_BUSY while it still shows pending, -1 for a refusal or a
  // reply that does not match.
  return judge_reply(buf, reply.key);
}

}  // namespace kx7
