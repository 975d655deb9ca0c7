/*
 * Builds 1024-byte command buffers and carries them to the simulator over one of two transports.
 * make_command fills a fixed header and calls seal, which stores a 16-bit byte sum in bytes 254
 * and 255; any later change to a buffer needs seal again. file_exchange writes the command file
 * twice, once plainly and once with O_DIRECT, reads the reply back from the same file, and removes
 * the file unless the status byte is still 0xFF. serial_exchange puts the port into raw mode and
 * writes optional junk, a 16-byte frame header and the command prefix. It then reads until enough
 * bytes arrive or the line stays quiet.
 */
#include "raw_exchange.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace kx7::test {

namespace {

// O_DIRECT needs an aligned buffer, so the 1024-byte command is copied into one page-aligned block
// of this size.
constexpr size_t DIRECT_ALIGN = 4096;

// Mode 0600 applies only when O_CREAT creates the file; the transport test checks that an
// unanswered command file has exactly that mode.
int open_or_throw(const std::string &path, int flags) {
  const int fd = open(path.c_str(), flags, 0600);
  if (fd < 0) throw std::runtime_error("open " + path + ": " + std::strerror(errno));
  return fd;
}

// A single write() call; a short write is treated as an error like a failed one.
void write_all(int fd, const uint8_t *p, size_t n) {
  const ssize_t w = write(fd, p, n);
  if (w != static_cast<ssize_t>(n)) throw std::runtime_error(std::string("write: ") + std::strerror(errno));
}

}  // namespace

// Little-endian decode: byte i weighs 256^i. For p = {0x34, 0x12} and width 2, the loop takes 0x12
// first and then 0x34, giving 0x1234. Width must be 8 or less, or the high bytes shift out.
uint64_t le(const uint8_t *p, int width) {
  uint64_t v = 0;
  for (int i = width - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

// Both checksum bytes are cleared before summing so an earlier checksum does not count toward the
// new one. The sum of all 1024 bytes wraps modulo 65536 and is stored low byte first. Example: a
// sum of 0x1A2B gives b[254] = 0x2B and b[255] = 0x1A.
void seal(RawBuffer &b) {
  b[254] = b[255] = 0;
  uint16_t sum = 0;
  for (uint8_t x : b) sum = static_cast<uint16_t>(sum + x);
  b[254] = static_cast<uint8_t>(sum & 0xFF);
  b[255] = static_cast<uint8_t>(sum >> 8);
}

// The sequence number is stored little-endian in bytes 18 and 19, so the default 0x1234 gives 0x34
// and 0x12. Byte 20 starts at 0xFF, the value a reply leaves there when it is not answered. All
// other bytes stay zero.
RawBuffer make_command(uint8_t cmd, uint8_t sub, uint16_t seq) {
  RawBuffer b{};
  std::memcpy(b.data(), "VEMT%", 5);
  b[5] = 0x01;
  b[6] = 0xB0;
  b[7] = 0xFD;
  b[8] = cmd;
  b[9] = sub;
  b[11] = 0xAA;
  b[12] = 0x55;
  b[17] = 0xA5;
  b[18] = static_cast<uint8_t>(seq & 0xFF);
  b[19] = static_cast<uint8_t>(seq >> 8);
  b[20] = 0xFF;
  b[21] = 0xFF;
  seal(b);
  return b;
}

// Both writes send the same 1024 bytes to the same file. The transport test expects the simulator
// to record them as a single command.
RawBuffer file_exchange(const std::string &volume, const RawBuffer &cmd) {
  const std::string path = volume + "/kx7cmd";
  int fd = open_or_throw(path, O_RDWR | O_CREAT);
  write_all(fd, cmd.data(), cmd.size());
  fsync(fd);
  fdatasync(fd);
  close(fd);

  std::unique_ptr<uint8_t, decltype(&std::free)> aligned(
      static_cast<uint8_t *>(std::aligned_alloc(DIRECT_ALIGN, DIRECT_ALIGN)), &std::free);
  std::memcpy(aligned.get(), cmd.data(), cmd.size());
  fd = open_or_throw(path, O_RDWR | O_CREAT | O_DIRECT);
  write_all(fd, aligned.get(), cmd.size());
  close(fd);

  RawBuffer reply{};
  fd = open_or_throw(path, O_RDWR);
  // The reply must fill all 1024 bytes. A shorter file throws, so an empty or truncated reply
  // never reaches the caller.
  const ssize_t n = read(fd, reply.data(), reply.size());
  close(fd);
  if (n != static_cast<ssize_t>(reply.size())) throw std::runtime_error("short read of the reply");
  // When status 0xFF is left in place, the command is treated as unanswered and the file stays for
  // a retry, as in the unanswered-command test.
  if (reply[20] != 0xFF) unlink(path.c_str());
  return reply;
}

std::vector<uint8_t> serial_exchange(const std::string &device, const RawBuffer &cmd, int send,
                                     int recv, size_t expect, int quiet_ms,
                                     const std::vector<uint8_t> &junk) {
  const int fd = open_or_throw(device, O_RDWR | O_NOCTTY | O_NONBLOCK);
  termios t{};
  tcgetattr(fd, &t);
  // Clearing the input, output and local flags stops the terminal layer from translating the
  // binary frame, for example the 0x0D ending the header.
  t.c_iflag = t.c_oflag = t.c_lflag = 0;
  tcsetattr(fd, TCSANOW, &t);

  std::vector<uint8_t> out = junk;
  // Header layout: "remote", a zero byte, the send size and then the receive size (each 16-bit
  // little-endian), four zero bytes and 0x0D. With send 256 and recv 768, bytes 7 to 10 are 00 01
  // 00 03.
  const uint8_t header[16] = {'r', 'e', 'm', 'o', 't', 'e', 0,
                              static_cast<uint8_t>(send & 0xFF), static_cast<uint8_t>(send >> 8),
                              static_cast<uint8_t>(recv & 0xFF), static_cast<uint8_t>(recv >> 8),
                              0, 0, 0, 0, 0x0D};
  out.insert(out.end(), header, header + sizeof header);
  // Only the first send bytes of the command go out, so send must not exceed 1024.
  out.insert(out.end(), cmd.begin(), cmd.begin() + send);
  write_all(fd, out.data(), out.size());

  std::vector<uint8_t> got;
  // The loop stops once expect bytes have arrived or no data comes within quiet_ms. A single read
  // can take up to 2048 bytes, so the result can be longer than expect; the "long" fault test uses
  // a large expect to collect all of it.
  while (got.size() < expect) {
    pollfd p = {fd, POLLIN, 0};
    if (poll(&p, 1, quiet_ms) <= 0) break;
    uint8_t chunk[2048];
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n <= 0) break;
    got.insert(got.end(), chunk, chunk + n);
  }
  close(fd);
  return got;
}

}  // namespace kx7::test
