// The application log: one entry per open-append-close, trimmed when it grows
// past the limit. Trimming and appending are done under an exclusive flock on
// a sidecar lock file (the log itself is replaced by rename, so its own inode
// cannot carry the lock); every program of the suite goes through here, so an
// entry appended by one while another trims is never lost. No shell and no
// helper programs: paths with blanks or shell characters are safe. Every file
// is opened as a regular file only, never through a link, never waiting on
// a FIFO.
#include "app/app-log.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "app/data-file.h"
#include "base/clock.h"
#include "app/paths.h"
#include "base/unique-fd.h"
#include "internal/app-log.h"

namespace kx7 {

namespace {

constexpr size_t COPY_CHUNK = 65536;
constexpr const char *LOG_SOURCE = "Application Log";

// What was said already, so that it is said once and not with every entry.
std::string lock_fallback_noted;  // the log whose lock name is taken
std::string not_regular_shown;    // the log that is not a regular file

struct log_lock {
  unique_fd fd;
  bool on_directory = false;  // the lock file's name is taken by something else
};

std::string parent_dir(const std::string &path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool flock_exclusive(int fd) {
  while (flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

// The exclusive lock on path + ".lock", held until the descriptor closes.
// When something other than a regular file stands at that name (a
// directory, a FIFO, a link), the log's directory is locked instead: every
// program meets the same obstacle and so the same lock, and trimming goes
// on. An invalid descriptor when no lock can be had.
log_lock lock_log(const std::string &path) {
  const std::string lock_path = path + ".lock";
  log_lock lock;
  lock.fd = open_data_file(lock_path, O_RDWR | O_CREAT, 0600);
  if (!lock.fd.valid()) {
    struct stat st{};
    if (lstat(lock_path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return lock;
    lock.fd = unique_fd(open(parent_dir(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    lock.on_directory = true;
  }
  if (lock.fd.valid() && !flock_exclusive(lock.fd.get())) lock.fd.reset();
  return lock;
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

// The first line at or after `from` that begins an entry (not an empty
// line), so that what is kept holds whole entries; `size` when none does.
off_t find_entry_start(int fd, off_t from, off_t size) {
  char buf[COPY_CHUNK];
  bool after_line_end = from == 0;
  off_t at = from > 0 ? from - 1 : 0;  // the byte before: is `from` a line start?
  while (at < size) {
    const off_t len = size - at > static_cast<off_t>(sizeof buf) ? static_cast<off_t>(sizeof buf) : size - at;
    if (!pread_full(fd, buf, static_cast<size_t>(len), at)) return -1;
    for (off_t i = 0; i < len; ++i) {
      const off_t pos = at + i;
      if (pos < from) {
        after_line_end = buf[i] == '\n';
        continue;
      }
      if (after_line_end && buf[i] != '\n') return pos;
      after_line_end = buf[i] == '\n';
    }
    at += len;
  }
  return size;
}

// Where the kept part of an oversized log begins: the last LOG_KEEP_LINES
// lines, or fewer when those would still be more than LOG_TRIM_TARGET
// bytes. Keeping well under the limit means the next entries append
// without trimming again.
off_t find_keep_start(int fd, off_t size) {
  const off_t by_lines = find_tail_start(fd, size);
  if (by_lines < 0 || size - by_lines <= LOG_TRIM_TARGET) return by_lines;
  return find_entry_start(fd, size - LOG_TRIM_TARGET, size);
}

// Copies from offset `from` to the end of `in`.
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

// Writes the kept tail to a fresh scratch file beside the log, forces it to
// disk and renames it over the log, so the log is always either the old or
// the new whole file. The scratch file is created exclusively under a new
// name, so nothing planted beside the log can be written through or block.
void trim_locked(const std::string &path) {
  unique_fd in = open_data_file(path, O_RDONLY);
  if (!in.valid()) return;
  struct stat st;
  if (fstat(in.get(), &st) != 0 || st.st_size <= LOG_SIZE_LIMIT) return;
  const off_t start = find_keep_start(in.get(), st.st_size);
  if (start < 0) return;

  std::string scratch = path + ".tmp1.XXXXXX";
  unique_fd out(mkostemp(scratch.data(), O_CLOEXEC));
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

// Text as one line of the log: line ends inside it are written as \n and
// \r, so no text (a mount point holding a line end, say) can break an
// entry or forge one. Line ends that close a message are its own.
void append_one_line(std::string &out, const char *text, bool keep_closing_line_ends) {
  if (text == nullptr) return;
  size_t len = 0;
  while (text[len] != '\0') ++len;
  size_t body = len;
  if (keep_closing_line_ends)
    while (body > 0 && (text[body - 1] == '\n' || text[body - 1] == '\r')) --body;
  for (size_t i = 0; i < body; ++i) {
    if (text[i] == '\n')
      out += "\\n";
    else if (text[i] == '\r')
      out += "\\r";
    else
      out += text[i];
  }
  out.append(text + body, len - body);
}

void add_entry(std::string &out, const char *source, const char *message) {
  out += get_current_log_date_time();
  out += ": ";
  append_one_line(out, source, false);
  out += ": ";
  append_one_line(out, message, true);
  out += "\n\n";
}

// The log itself is not a regular file: nothing can be written to it, so
// the only place left to say so is the program's error output.
void show_log_not_regular(const std::string &path) {
  if (not_regular_shown == path) return;
  not_regular_shown = path;
  const std::string line = "kx7: " + path + " is not a regular file; application log entries are not written\n";
  write_full(STDERR_FILENO, line.data(), line.size());
}

// Appends the entries with one write, so that they are never interleaved
// with another program's, even when no lock could be had. A short write
// (a full disk) is cut back to where the entries began, so a torn entry
// never runs into the next one; without the lock that is done only when
// nothing was appended after it.
void append_entries(const std::string &path, const std::string &text, bool locked) {
  unique_fd fd = open_data_file(path, O_WRONLY | O_APPEND | O_CREAT, 0644);
  if (!fd.valid()) {
    if (errno == ELOOP || errno == EINVAL) show_log_not_regular(path);
    return;  // a missing logs directory loses the entry
  }
  ssize_t n;
  do {
    n = write(fd.get(), text.data(), text.size());
  } while (n < 0 && errno == EINTR);
  if (n <= 0 || static_cast<size_t>(n) == text.size()) return;
  const off_t end = lseek(fd.get(), 0, SEEK_CUR);
  if (end < n) return;
  struct stat st{};
  if (locked || (fstat(fd.get(), &st) == 0 && st.st_size == end)) {
    [[maybe_unused]] const int cut = ftruncate(fd.get(), end - n);
  }
}

}  // namespace

void check_resize__log_file(const char *path) {
  if (path == nullptr || path[0] == '\0') return;
  const log_lock lock = lock_log(path);
  // Never trim unlocked: an entry appended meanwhile would be lost.
  if (lock.fd.valid()) trim_locked(path);
}

void write_kx7_app_log(const char *source, const char *message) {
  const std::string path = data_path(LOGS_DIR_NAME, APP_LOG_NAME);
  if (path.empty()) return;

  const log_lock lock = lock_log(path);
  std::string entries;
  if (lock.on_directory && lock_fallback_noted != path) {
    lock_fallback_noted = path;
    const std::string note = path + ".lock is not a regular file; the log's directory is locked instead";
    add_entry(entries, LOG_SOURCE, note.c_str());
  }
  if (lock.fd.valid()) trim_locked(path);
  add_entry(entries, source, message);
  append_entries(path, entries, lock.fd.valid());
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
