#include "internal/lock-file.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "app/app-log.h"

namespace kx7 {

namespace {
constexpr mode_t LOCK_FILE_MODE = 0600;
constexpr int OPEN_FLAGS = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
// Enough for a planted file and another program replacing it at once.
constexpr int OPEN_TRIES = 5;

bool ours(const struct stat &st) { return S_ISREG(st.st_mode) && st.st_uid == geteuid() && st.st_nlink == 1; }

// What is at the name: one of ours (fd set), nothing, or something else.
enum class found { ours, nothing, foreign, error };

found look(const std::string &path, unique_fd *fd) {
  unique_fd opened(open(path.c_str(), OPEN_FLAGS));
  if (!opened.valid()) {
    if (errno == ENOENT) return found::nothing;
    // A link (ELOOP) or a socket (ENXIO) planted at the name.
    return errno == ELOOP || errno == ENXIO ? found::foreign : found::error;
  }
  struct stat st{};
  if (fstat(opened.get(), &st) != 0) return found::error;
  if (!ours(st)) return found::foreign;
  *fd = std::move(opened);
  return found::ours;
}

void log_replaced(const std::string &path, const struct stat &st) {
  const char *kind = S_ISLNK(st.st_mode)    ? "a symbolic link"
                     : S_ISFIFO(st.st_mode) ? "a FIFO"
                     : S_ISDIR(st.st_mode)  ? "a directory"
                     : S_ISREG(st.st_mode)  ? "a file"
                                            : "a special file";
  char text[600];
  std::snprintf(text, sizeof text, "%.400s was %s of user %lu, not a lock of this program's; replaced by its own",
                path.c_str(), kind, static_cast<unsigned long>(st.st_uid));
  write_kx7_app_log("Lock files", text);
}

// Root swaps a file of its own, locked before any other program can see it,
// for the thing planted at the name, in one step (no moment without a file
// there, nothing of another program's removed by name), and removes what it
// took out. When what came out is a lock of another program of ours, which
// replaced the planted thing first, it is put back. The locked file, or an
// invalid descriptor when the caller should look again.
unique_fd replace_planted(const std::string &path, std::string *why) {
  std::string temp = path + ".XXXXXX";
  unique_fd fd(mkostemp(temp.data(), O_CLOEXEC));
  if (!fd.valid() || flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    *why = std::strerror(errno);
    if (fd.valid()) unlink(temp.c_str());
    return unique_fd();
  }
  if (renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) != 0) {
    // Gone meanwhile: the next look creates the file.
    if (errno != ENOENT) *why = std::strerror(errno);
    unlink(temp.c_str());
    return unique_fd();
  }
  struct stat out{};
  if (lstat(temp.c_str(), &out) == 0 && ours(out)) {
    renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE);
    unlink(temp.c_str());
    return unique_fd();
  }
  log_replaced(path, out);
  // A directory with things in it stays under the other name.
  (void)(S_ISDIR(out.st_mode) ? rmdir(temp.c_str()) : unlink(temp.c_str()));
  return fd;
}
}  // namespace

unique_fd open_lock_file(const std::string &path, std::string *why) {
  *why = "";
  for (int tries = 0; tries < OPEN_TRIES; ++tries) {
    unique_fd fd;
    switch (look(path, &fd)) {
      case found::ours:
        return fd;
      case found::error:
        *why = std::strerror(errno);
        return fd;
      case found::nothing:
        fd = unique_fd(open(path.c_str(), OPEN_FLAGS | O_CREAT | O_EXCL, LOCK_FILE_MODE));
        if (fd.valid() || errno != EEXIST) {
          if (!fd.valid()) *why = std::strerror(errno);
          return fd;
        }
        break;  // made by another program meanwhile: look again
      case found::foreign:
        // Only root may take away what another user put in the shared
        // directory (its sticky bit says so).
        if (geteuid() != 0) {
          *why = "not a regular file of this user";
          return fd;
        }
        fd = replace_planted(path, why);
        if (fd.valid() || !why->empty()) return fd;
        break;
    }
  }
  *why = "it kept changing while it was opened";
  return unique_fd();
}

bool lock_file_in_place(int fd, const std::string &path) {
  struct stat held{}, named{};
  return fstat(fd, &held) == 0 && lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

}  // namespace kx7
