#include "internal/lock-file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kx7 {

namespace {
constexpr mode_t LOCK_FILE_MODE = 0600;
}

unique_fd open_lock_file(const std::string &path, std::string *why) {
  unique_fd fd(open(path.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, LOCK_FILE_MODE));
  if (!fd.valid()) {
    *why = std::strerror(errno);
    return fd;
  }
  struct stat st {};
  if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
    *why = "not a regular file of this user";
    fd.reset();
  }
  return fd;
}

}  // namespace kx7
