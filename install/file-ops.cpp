/*
 * Performs an installation's file work with plain POSIX calls, turning each failure into a message
 * in *why built by system_error from errno at the moment of failure. Fd closes its descriptor when
 * it leaves scope, or earlier through close() so that a failed close counts. write_all and
 * copy_contents loop over short writes and EINTR. copy_file and replace_file share write_via_temp,
 * which fills an mkostemp file beside the target and renames it over the target only after the
 * fill, fchmod and close all succeed; write_file_if_missing creates with O_EXCL so an existing
 * entry is never written.
 */
#include "file-ops.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace kx7::inst {

namespace {

// 64 KiB per read in copy_contents, held in a heap vector rather than on the stack.
constexpr size_t COPY_CHUNK = 1 << 16;

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd &) = delete;
  Fd &operator=(const Fd &) = delete;
  int get() const { return fd_; }
  // Closes now, so a late write error shows.
  bool close() {
    const int fd = fd_;
    // fd_ becomes -1 before the close, so the destructor never closes this descriptor a second
    // time, even when the close fails.
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

// Keeps writing until all size bytes are out: for 100 bytes written as 60 then 40, data advances
// by 60 and size drops to 40 for the second call; a write interrupted by a signal is retried.
bool write_all(int fd, const char *data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool copy_contents(int from, int to) {
  std::vector<char> buffer(COPY_CHUNK);
  for (;;) {
    const ssize_t n = ::read(from, buffer.data(), buffer.size());
    // read returning 0 means end of file, which is the only successful way out of the loop.
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (!write_all(to, buffer.data(), static_cast<size_t>(n))) return false;
  }
}

}  // namespace

std::string system_error(const std::string &what) { return what + ": " + std::strerror(errno); }

bool make_dir(const std::string &path, std::string *why) {
  if (::mkdir(path.c_str(), DIR_MODE) == 0) {
    // The umask took bits away from the mode asked for.
    if (::chmod(path.c_str(), DIR_MODE) == 0) return true;
    *why = system_error("chmod " + path);
    return false;
  }
  if (errno != EEXIST) {
    *why = system_error("mkdir " + path);
    return false;
  }
  // stat follows links, so an existing link to a directory passes while a file or a dangling link
  // is refused.
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
  *why = path + " exists and is not a directory";
  return false;
}

namespace {

// Makes path's new content under a temporary name in its directory with
// fill, sets mode, and renames it over path; a failure leaves path as it was.
bool write_via_temp(const std::string &path, mode_t mode, const std::function<bool(int)> &fill, std::string *why) {
  // mkostemp replaces the six X's inside temp, so temp holds the real name afterwards; being in
  // path's directory keeps the rename on one filesystem.
  std::string temp = path + ".XXXXXX";
  Fd out(::mkostemp(temp.data(), O_CLOEXEC));
  if (out.get() < 0) {
    *why = system_error("create " + temp);
    return false;
  }
  bool ok = fill(out.get()) && ::fchmod(out.get(), mode) == 0;
  if (!out.close()) ok = false;
  // The rename comes only after a successful close; any failure, a failed rename included, unlinks
  // the temporary so no scratch file is left and path is untouched.
  if (ok && ::rename(temp.c_str(), path.c_str()) == 0) return true;
  *why = system_error("write " + path);
  ::unlink(temp.c_str());
  return false;
}

}  // namespace

bool copy_file(const std::string &from, const std::string &to, mode_t mode, std::string *why) {
  Fd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.get() < 0) {
    *why = system_error("open " + from);
    return false;
  }
  return write_via_temp(to, mode, [&](int fd) { return copy_contents(in.get(), fd); }, why);
}

bool replace_file(const std::string &path, const std::string &text, mode_t mode, std::string *why) {
  return write_via_temp(path, mode, [&](int fd) { return write_all(fd, text.data(), text.size()); }, why);
}

bool read_file(const std::string &path, std::string *text, std::string *why) {
  Fd in(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.get() < 0) {
    *why = system_error("open " + path);
    return false;
  }
  text->clear();
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(in.get(), buffer, sizeof buffer);
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      *why = system_error("read " + path);
      return false;
    }
    text->append(buffer, static_cast<size_t>(n));
  }
}

bool write_file_if_missing(const std::string &path, const std::string &text, mode_t mode, std::string *why) {
  // O_CREAT with O_EXCL fails with EEXIST when anything at all, even a dangling link, is at path,
  // so nothing already present is ever written.
  Fd out(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
  if (out.get() < 0) {
    if (errno != EEXIST) {
      *why = system_error("create " + path);
      return false;
    }
    struct stat st {};
    // lstat rather than stat, so a link, even one to a regular file, is refused.
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return true;
    *why = path + " is not a regular file";
    return false;
  }
  // The mode is set again by fchmod because the mode given to open is cut by the umask.
  bool ok = ::fchmod(out.get(), mode) == 0 && write_all(out.get(), text.data(), text.size());
  if (!out.close()) ok = false;
  // Only a file this call created is unlinked on failure.
  if (!ok) {
    *why = system_error("write " + path);
    ::unlink(path.c_str());
  }
  return ok;
}

}  // namespace kx7::inst
