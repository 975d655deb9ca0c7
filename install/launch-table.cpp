/*
 * Decides which names the launcher runs programs under and what library path they get, and tells
 * whether two paths are the same program. Files count as the same when they share a device and
 * inode, or when both are regular files of equal size and equal content.
 */
#include "launch-table.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/unique-fd.h"
#include "layout.h"

namespace kx7::inst {

bool launchable_name(const std::string &name) {
  for (const char *program : PROGRAM_NAMES)
    if (name == program) return true;
  return false;
}

std::string launch_library_path(const char *old_value) {
  if (old_value == nullptr || old_value[0] == '\0') return LIBRARY_PATH;
  // The installed directory is appended, so existing entries are searched first: "/opt/x" becomes
  // "/opt/x:/usr/local/lib".
  return std::string(old_value) + ':' + LIBRARY_PATH;
}

namespace {

// Reads up to size bytes; the count read, short only at the file's end.
ssize_t read_up_to(int fd, char *buffer, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(fd, buffer + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(done);
}

bool same_content(int a, int b) {
  char x[65536], y[65536];
  for (;;) {
    const ssize_t n = read_up_to(a, x, sizeof x);
    // Each pass reads up to 64 KiB from each file. A read error, unequal counts (one file ending
    // first) or differing bytes give false; a count of 0 from both means both ended together.
    if (n < 0 || read_up_to(b, y, sizeof y) != n || std::memcmp(x, y, static_cast<size_t>(n)) != 0) return false;
    if (n == 0) return true;
  }
}

}  // namespace

bool same_program(const std::string &path, const std::string &other) {
  // Never waiting on a FIFO planted at either name.
  const unique_fd a(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  const unique_fd b(::open(other.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  struct stat sa {}, sb {};
  if (!a.valid() || !b.valid() || ::fstat(a.get(), &sa) != 0 || ::fstat(b.get(), &sb) != 0) return false;
  // The same device and inode: one file, whichever names or links reach it.
  if (sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino) return true;
  // Anything else is compared byte by byte, but only when both are regular files of the same size.
  if (!S_ISREG(sa.st_mode) || !S_ISREG(sb.st_mode) || sa.st_size != sb.st_size) return false;
  return same_content(a.get(), b.get());
}

}  // namespace kx7::inst
