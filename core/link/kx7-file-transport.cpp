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

#include "internal/kx7-internal.h"
#include "link/mount-table.h"
#include "app/paths.h"
#include "base/unique-fd.h"

namespace kx7 {

namespace {
constexpr const char *SOURCE = "send_command_kx7_file";
// Only root may read or write the command file: it can erase the firmware.
constexpr mode_t CMD_FILE_MODE = 0600;
// Never follow a link planted at the predictable name.
constexpr int OPEN_FLAGS = O_RDWR | O_NOFOLLOW | O_CLOEXEC;
constexpr size_t DIRECT_IO_ALIGN = 4096;

// The direct-I/O copy of the buffer: one per thread, reused by every
// exchange, so that a long-running screen's heap is not fragmented by an
// aligned block taken and given back once a poll.
alignas(DIRECT_IO_ALIGN) thread_local unsigned char direct_buffer[DIRECT_IO_ALIGN];

// A command file is used only when it is what this program would have
// made: a regular file with no other name, owned by this user or by the
// owner of the volume's mount point (on a FAT volume every file belongs to
// the mount's owner). Anything else may lead the privileged command into
// another file, or let another user read or change it between the write
// and the unit's reading; it is logged by name, and left where it is.
bool trusted(int fd, const std::string &name, const char *mount_point) {
  struct stat st{};
  if (fstat(fd, &st) != 0) {
    log_device_error(SOURCE, "%s: %s", name.c_str(), std::strerror(errno));
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    log_device_error(SOURCE, "%s is not a regular file; not used", name.c_str());
    return false;
  }
  if (st.st_nlink > 1) {
    log_device_error(SOURCE, "%s has %lu links (a hard link); not used", name.c_str(),
                     static_cast<unsigned long>(st.st_nlink));
    return false;
  }
  if (st.st_uid == geteuid()) return true;
  struct stat dir{};
  if (stat(mount_point, &dir) == 0 && st.st_uid == dir.st_uid) return true;
  log_device_error(SOURCE, "%s belongs to user %lu; not used", name.c_str(), static_cast<unsigned long>(st.st_uid));
  return false;
}

struct opened {
  unique_fd fd;
  bool refused = false;  // opened, but not a file to use (logged)
};

opened open_command_file(const std::string &name, const char *mount_point, int extra_flags) {
  opened o{unique_fd(open(name.c_str(), OPEN_FLAGS | extra_flags, CMD_FILE_MODE))};
  if (o.fd.valid() && !trusted(o.fd.get(), name, mount_point)) {
    o.fd.reset();
    o.refused = true;
  }
  return o;
}

// The mount point's device number when the mount table last listed it
// there. A volume that is unmounted leaves a bare directory on the disk
// below, with that disk's device number: the table is read again whenever
// the number changes, and a command file is written only into a volume the
// table lists.
struct listed_mount {
  std::string path;
  dev_t dev = 0;
};
thread_local listed_mount last_listed;

bool still_mounted(const char *mount_point) {
  struct stat st{};
  if (stat(mount_point, &st) != 0) return true;  // the open that follows says why
  if (!last_listed.path.empty() && last_listed.path == mount_point && last_listed.dev == st.st_dev) return true;
  if (!volume_mounted_at(mount_point)) return false;
  last_listed = {mount_point, st.st_dev};
  return true;
}

bool write_all(int fd, const unsigned char *buf) {
  return write(fd, buf, CMD_BUFF_SIZE) == CMD_BUFF_SIZE;
}

// First write and the forced flush through every cache level: the unit's
// own file system (syncfs), not every disk of the host (sync), then the file.
int write_and_flush(const std::string &name, const char *mount_point, const unsigned char *buf) {
  opened o = open_command_file(name, mount_point, O_CREAT);
  if (o.refused) return -1;
  const unique_fd fd = std::move(o.fd);
  if (!fd.valid()) {
    log_device_error(SOURCE, "open1 %s, error is: %s", name.c_str(), std::strerror(errno));
    return -1;
  }
  if (!write_all(fd.get(), buf)) {
    log_device_error(SOURCE, "write1: %s", errno ? std::strerror(errno) : "short write");
    unlink(name.c_str());
    return -1;
  }
  syncfs(fd.get());
  fsync(fd.get());
  if (fdatasync(fd.get()) != 0) log_device_error(SOURCE, "fdatasync: %s", std::strerror(errno));
  return 0;
}

// Second write with direct I/O, so the bytes reach the disk the unit watches.
// O_DIRECT needs an aligned buffer; an unaligned one fails with EINVAL.
// False when the file was replaced by one that must not be used.
bool write_direct(const std::string &name, const char *mount_point, const unsigned char *buf) {
  opened o = open_command_file(name, mount_point, O_CREAT | O_DIRECT);
  if (o.refused) return false;
  const unique_fd fd = std::move(o.fd);
  if (!fd.valid()) {
    log_device_error(SOURCE, "open2: %s", std::strerror(errno));
    return true;
  }
  std::memcpy(direct_buffer, buf, CMD_BUFF_SIZE);
  (void)!write(fd.get(), direct_buffer, CMD_BUFF_SIZE);
  return true;
}

// Reads the reply over buf; -1 on a read error, 0 otherwise (also when the
// file is gone, which leaves buf as written).
int read_reply(const std::string &name, const char *mount_point, unsigned char *buf) {
  opened o = open_command_file(name, mount_point, 0);
  if (o.refused) return -1;
  const unique_fd fd = std::move(o.fd);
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
  const reply_key key = key_of(buf);
  const std::string name = command_file_path(info->path);

  if (!still_mounted(info->path)) {
    log_device_error(SOURCE, "%s is not a mounted volume now; %s not written", info->path, name.c_str());
    return -1;
  }
  errno = 0;
  if (write_and_flush(name, info->path, buf) != 0) return -1;
  if (!write_direct(name, info->path, buf)) return -1;
  if (read_reply(name, info->path, buf) != 0) return -1;

  const int result = judge_reply(buf, key);
  if (result != KX7_BUSY) unlink(name.c_str());
  return result;
}

}  // namespace kx7
