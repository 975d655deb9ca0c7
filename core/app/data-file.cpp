/*
 * Gives every program one way to open, read and replace files in the data directory.
 * open_data_file admits only a regular file reached without a symbolic link, and read_data_file
 * builds on it with a size cap. replace_data_file_with writes a scratch file beside the target and
 * renames it over; replace_data_file and replace_own_data_file both go through it. write_bytes is
 * the loop under every descriptor write, and the directory helpers accept an existing name only
 * when it is a directory.
 */
#include "app/data-file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace kx7 {

namespace {

// A write that returns 0 counts as a failure, so the loop cannot spin forever; errno is then left
// as it was.
bool write_bytes(int fd, const char *data, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = write(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool write_all_fd(int fd, const std::string &text) { return write_bytes(fd, text.data(), text.size()); }

bool copy_all_fd(int from, int to) {
  char buf[65536];
  for (;;) {
    const ssize_t n = read(from, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    if (!write_bytes(to, buf, static_cast<size_t>(n))) return false;
  }
}

unique_fd open_data_file(const std::string &path, int flags, int mode) {
  // O_NONBLOCK keeps a FIFO from hanging the open, and O_NOFOLLOW makes a link at the last
  // component fail with ELOOP.
  unique_fd fd(open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode));
  if (!fd.valid()) return fd;
  struct stat st{};
  if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    errno = EINVAL;
    return unique_fd();
  }
  // The nonblocking flag is only for the open; clearing it gives callers ordinary blocking reads
  // and writes.
  const int fl = fcntl(fd.get(), F_GETFL);
  if (fl >= 0) fcntl(fd.get(), F_SETFL, fl & ~O_NONBLOCK);
  return fd;
}

bool read_data_file(const std::string &path, std::string &text, size_t max_bytes) {
  text.clear();
  unique_fd fd = open_data_file(path, O_RDONLY);
  if (!fd.valid()) return false;
  char buf[4096];
  for (;;) {
    const ssize_t n = read(fd.get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    // The cap is checked before appending: a 5000-byte file with max_bytes 4096 fails on the
    // second read (4096 + 904 > 4096) with EFBIG, and text keeps the first 4096 bytes.
    if (text.size() + static_cast<size_t>(n) > max_bytes) {
      errno = EFBIG;
      return false;
    }
    text.append(buf, static_cast<size_t>(n));
  }
}

int replace_data_file_with(const std::string &path, int mode, file_sync sync, const std::function<bool(int)> &fill) {
  // mkostemp fills in the X's and creates the file exclusively in the same directory, so the
  // rename stays within one file system.
  std::string scratch = path + ".XXXXXX";
  unique_fd fd(mkostemp(scratch.data(), O_CLOEXEC));
  if (!fd.valid()) return -1;
  // fchmod sets the exact mode over the mode mkostemp created the file with; if it fails, fill is
  // never called.
  const bool written = fchmod(fd.get(), static_cast<mode_t>(mode)) == 0 && fill(fd.get()) &&
                       (sync == file_sync::rename_only || fsync(fd.get()) == 0);
  // A failed close may mean lost data: never rename such a file into place.
  const bool closed = close(fd.release()) == 0;
  if (!written || !closed || rename(scratch.c_str(), path.c_str()) != 0) {
    // unlink may change errno, so it is saved to report the step that actually failed.
    const int saved = errno;
    unlink(scratch.c_str());
    errno = saved;
    return -1;
  }
  return 0;
}

int replace_data_file(const std::string &path, const std::string &content, int mode, file_sync sync) {
  return replace_data_file_with(path, mode, sync, [&content](int fd) { return write_all_fd(fd, content); });
}

bool replaceable_data_file(const std::string &path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return errno == ENOENT;
  // One link means no other name shares this file.
  if (S_ISREG(st.st_mode) && st.st_nlink == 1) return true;
  errno = S_ISLNK(st.st_mode) ? ELOOP : S_ISREG(st.st_mode) ? EMLINK : EINVAL;
  return false;
}

int replace_own_data_file(const std::string &path, const std::string &content, int mode) {
  return replaceable_data_file(path) ? replace_data_file(path, content, mode) : -1;
}

int check_file_exist(const char *path) {
  if (path == nullptr) return 0;
  struct stat st;
  if (stat(path, &st) == 0) return 1;
  // Any error other than ENOENT, such as a denied parent directory, counts as existing.
  return errno == ENOENT ? 0 : 1;
}

int check_dir(const char *path) {
  if (path == nullptr) return -1;
  // Here the umask applies to 0755, unlike in make_dir_with_mode.
  if (mkdir(path, 0755) == 0) return 0;
  if (errno != EEXIST) return -1;
  // Something by that name exists: only a directory will do.
  struct stat st;
  // stat follows links, so a link to a directory is accepted.
  return (stat(path, &st) == 0 && S_ISDIR(st.st_mode)) ? 0 : -1;
}

int make_dir_with_mode(const std::string &path, int mode) {
  if (mkdir(path.c_str(), static_cast<mode_t>(mode)) == 0) {
    // The umask took bits away from the mode asked for.
    return chmod(path.c_str(), static_cast<mode_t>(mode));
  }
  if (errno != EEXIST) return -1;
  struct stat st {};
  if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return 0;
  errno = ENOTDIR;
  return -1;
}

}  // namespace kx7
