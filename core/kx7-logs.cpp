// The application log: one entry per open-append-close, trimmed when it grows
// past the limit. Trimming and appending are done under an exclusive flock on
// a sidecar lock file (the log itself is replaced by rename, so its own inode
// cannot carry the lock); every program of the suite goes through here, so an
// entry appended by one while another trims is never lost. No shell and no
// helper programs: paths with blanks or shell characters are safe.
#include "kx7-logs.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "general-functions.h"
#include "paths.h"
#include "unique-fd.h"

namespace kx7 {

namespace {

constexpr size_t COPY_CHUNK = 65536;

// The exclusive lock on path + ".lock", held until the returned descriptor
// closes; an invalid descriptor when it cannot be had.
unique_fd lock_log(const std::string &path) {
  const std::string lock_path = path + ".lock";
  unique_fd fd(open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd.valid()) return fd;
  while (flock(fd.get(), LOCK_EX) != 0) {
    if (errno != EINTR) return unique_fd();
  }
  return fd;
}

bool pread_full(int fd, char *buf, size_t len, off_t at) {
  while (len > 0) {
    const ssize_t n = pread(fd, buf, len, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    buf += n;
    len -= static_cast<size_t>(n);
    at += n;
  }
  return true;
}

bool write_full(int fd, const char *buf, size_t len) {
  while (len > 0) {
    const ssize_t n = write(fd, buf, len);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    buf += n;
    len -= static_cast<size_t>(n);
  }
  return true;
}

// Offset where the last LOG_KEEP_LINES lines begin (0 when the file has no
// more lines than that), scanning backwards; -1 on a read error. A line end
// as the file's last byte closes the last line rather than starting another.
off_t find_tail_start(int fd, off_t size) {
  char buf[COPY_CHUNK];
  int seen = 0;
  off_t end = size;
  while (end > 0) {
    const off_t len = end > static_cast<off_t>(sizeof buf) ? static_cast<off_t>(sizeof buf) : end;
    const off_t from = end - len;
    if (!pread_full(fd, buf, static_cast<size_t>(len), from)) return -1;
    for (off_t i = len; i-- > 0;) {
      if (buf[i] != '\n' || from + i == size - 1) continue;
      if (++seen == LOG_KEEP_LINES) return from + i + 1;
    }
    end = from;
  }
  return 0;
}

// Copies from offset `from` to the end of `in` (whatever it holds by then).
bool copy_to_end(int in, off_t from, int out) {
  char buf[COPY_CHUNK];
  for (;;) {
    const ssize_t n = pread(in, buf, sizeof buf, from);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    if (!write_full(out, buf, static_cast<size_t>(n))) return false;
    from += n;
  }
}

// Writes the kept tail to path + ".tmp1", forces it to disk and renames it
// over the log, so the log is always either the old or the new whole file.
void trim_locked(const std::string &path) {
  unique_fd in(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!in.valid()) return;
  struct stat st;
  if (fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= LOG_SIZE_LIMIT) return;
  const off_t start = find_tail_start(in.get(), st.st_size);
  if (start < 0) return;

  const std::string scratch = path + ".tmp1";
  unique_fd out(open(scratch.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!out.valid()) return;
  // Keep the log's owner and mode where allowed; else the scratch file's stay.
  [[maybe_unused]] const int owner_kept = fchown(out.get(), st.st_uid, st.st_gid);
  [[maybe_unused]] const int mode_kept = fchmod(out.get(), st.st_mode & 07777);
  const bool written = copy_to_end(in.get(), start, out.get()) && fsync(out.get()) == 0;
  // A failed close may mean lost data: never rename such a file over the log.
  const bool closed = close(out.release()) == 0;
  if (!closed || !written || rename(scratch.c_str(), path.c_str()) != 0) {
    unlink(scratch.c_str());
  }
}

void append_text(const std::string &path, const std::string &text) {
  unique_fd fd(open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
  if (!fd.valid()) return;  // a missing logs directory loses the entry
  write_full(fd.get(), text.data(), text.size());
}

}  // namespace

void check_resize__log_file(const char *path) {
  if (path == nullptr || path[0] == '\0') return;
  const unique_fd lock = lock_log(path);
  // Never trim unlocked: an entry appended meanwhile would be lost.
  if (lock.valid()) trim_locked(path);
}

void write_kx7_app_log(const char *source, const char *message) {
  const std::string path = data_path(LOGS_DIR_NAME, APP_LOG_NAME);
  if (path.empty()) return;

  const unique_fd lock = lock_log(path);
  if (lock.valid()) trim_locked(path);

  std::string entry = get_current_log_date_time();
  entry += ": ";
  entry += source != nullptr ? source : "";
  entry += ": ";
  entry += message != nullptr ? message : "";
  entry += "\n\n";
  // One write with O_APPEND: the entry is never interleaved with another.
  append_text(path, entry);
}

const char *format_log_date_time(const struct tm &t, char *out, size_t size) {
  if (out == nullptr || size == 0) return out;
  int hour12 = t.tm_hour;
  int pm = 0;
  convert_24h_to_12h_format(t.tm_hour, &hour12, &pm);
  snprintf(out, size, "%02d/%02d/%04ld %d:%02d:%02d %s", t.tm_mon + 1, t.tm_mday, 1900L + t.tm_year, hour12,
           t.tm_min, t.tm_sec, pm ? "PM" : "AM");
  return out;
}

const char *format_log_time(time_t t, char *out, size_t size) {
  if (out == nullptr || size == 0) return out;
  struct tm local;
  if (localtime_r(&t, &local) == nullptr) {
    snprintf(out, size, "Unable to get Time");
    return out;
  }
  return format_log_date_time(local, out, size);
}

const char *get_current_log_date_time() {
  static char stamp[LOG_STAMP_SIZE];
  const time_t now = time(nullptr);
  if (now == static_cast<time_t>(-1)) {
    snprintf(stamp, sizeof stamp, "Unable to get Time");
    return stamp;
  }
  return format_log_time(now, stamp, sizeof stamp);
}

void print_header_to_log_file(FILE *out) {
  if (out == nullptr) return;
  fputs("\t ", out);
  for (int column = 0; column < 16; ++column) fprintf(out, "%X   ", column);
  fputs("\n\t", out);
  for (int column = 0; column < 16; ++column) fputs("--   ", out);
  fputs("\n", out);
}

}  // namespace kx7
