// Command-file transport: the buffer is written to a file on the unit's
// volume, forced through to the disk, and read back with the unit's reply.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "kx7-internal.h"
#include "paths.h"
#include "unique-fd.h"

namespace kx7 {

namespace {
constexpr const char *SOURCE = "send_command_kx7_file";
// Only root may read or write the command file: it can erase the firmware.
constexpr mode_t CMD_FILE_MODE = 0600;
// Never follow a link planted at the predictable name.
constexpr int OPEN_FLAGS = O_RDWR | O_NOFOLLOW | O_CLOEXEC;
constexpr size_t DIRECT_IO_ALIGN = 4096;

struct free_deleter {
  void operator()(void *p) const { std::free(p); }
};

bool is_regular(int fd) {
  struct stat st{};
  return fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

unique_fd open_command_file(const std::string &name, int extra_flags) {
  unique_fd fd(open(name.c_str(), OPEN_FLAGS | extra_flags, CMD_FILE_MODE));
  if (fd.valid() && !is_regular(fd.get())) {
    errno = EINVAL;
    return unique_fd();
  }
  return fd;
}

bool write_all(int fd, const unsigned char *buf) {
  return write(fd, buf, CMD_BUFF_SIZE) == CMD_BUFF_SIZE;
}

// First write and the forced flush through every cache level.
int write_and_flush(const std::string &name, const unsigned char *buf) {
  unique_fd fd = open_command_file(name, O_CREAT);
  if (!fd.valid()) {
    log_device_error(SOURCE, "open1 %s, error is: %s", name.c_str(), std::strerror(errno));
    return -1;
  }
  if (!write_all(fd.get(), buf)) {
    log_device_error(SOURCE, "write1: %s", errno ? std::strerror(errno) : "short write");
    unlink(name.c_str());
    return -1;
  }
  sync();
  fsync(fd.get());
  if (fdatasync(fd.get()) != 0) log_device_error(SOURCE, "fdatasync: %s", std::strerror(errno));
  return 0;
}

// Second write with direct I/O, so the bytes reach the disk the unit watches.
// O_DIRECT needs an aligned buffer; an unaligned one fails with EINVAL.
void write_direct(const std::string &name, const unsigned char *buf) {
  unique_fd fd = open_command_file(name, O_CREAT | O_DIRECT);
  if (!fd.valid()) {
    log_device_error(SOURCE, "open2: %s", std::strerror(errno));
    return;
  }
  std::unique_ptr<unsigned char, free_deleter> aligned(
      static_cast<unsigned char *>(std::aligned_alloc(DIRECT_IO_ALIGN, DIRECT_IO_ALIGN)));
  if (!aligned) return;
  std::memcpy(aligned.get(), buf, CMD_BUFF_SIZE);
  (void)!write(fd.get(), aligned.get(), CMD_BUFF_SIZE);
}

// Reads the reply over buf; -1 on a read error, 0 otherwise (also when the
// file is gone, which leaves buf as written).
int read_reply(const std::string &name, unsigned char *buf) {
  unique_fd fd = open_command_file(name, 0);
  if (!fd.valid()) return 0;
  if (read(fd.get(), buf, CMD_BUFF_SIZE) < 0) {
    log_device_error(SOURCE, "read: %s", std::strerror(errno));
    unlink(name.c_str());
    return -1;
  }
  return 0;
}
}  // namespace

int send_command_kx7_file(_kx7info *info, unsigned char *buf) {
  const unsigned char cmd = buf[hdr::CMD];
  const unsigned char sub = buf[hdr::SUB];
  const std::string name = command_file_path(info->path);

  errno = 0;
  if (write_and_flush(name, buf) != 0) return -1;
  write_direct(name, buf);
  if (read_reply(name, buf) != 0) return -1;

  const int result = judge_reply(buf, cmd, sub);
  if (result != KX7_BUSY) unlink(name.c_str());
  return result;
}

}  // namespace kx7
