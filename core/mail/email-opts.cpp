// The "email-opts" file and its record. Reading is forgiving (a hand-edited
// or truncated file yields sane values) and never writes over what the user
// has; writing replaces the file whole so that the monitor, which reads it
// at every failing check, never sees half a file.
#include "mail/email-opts.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "app/data-file.h"
#include "base/clock.h"
#include "base/text.h"
#include "app/paths.h"
#include "internal/email-opts.h"

namespace kx7 {

namespace {

constexpr int LINE_COUNT = 5;
constexpr int NUMBER_COUNT = 5;
// Longest key with its blank ("SUBJECT= ") plus a full value and a CR:
// anything past this on a line is cut away anyway.
constexpr size_t LINE_KEEP = 9 + EMAIL_TEXT_MAX + 1;

// The text fields in file order; each is read as its line less `skip`.
struct text_field {
  const char *key;
  size_t skip;
  char *(*get)(_email_opts *);
};

char *to_field(_email_opts *o) { return o->to_addr; }
char *from_field(_email_opts *o) { return o->from_addr; }
char *smtp_field(_email_opts *o) { return o->smtp_host; }
char *subject_field(_email_opts *o) { return o->subject; }

constexpr text_field TEXT_FIELDS[] = {
    {"TO=", 4, to_field},
    {"FROM=", 6, from_field},
    {"SMTP=", 6, smtp_field},
    {"SUBJECT=", 9, subject_field},
};
constexpr const char *INTERVAL_KEY = "INTERVAL_VALUES=";

void set_text(char *field, std::string_view text) {
  const size_t n = text.size() < static_cast<size_t>(EMAIL_TEXT_MAX) ? text.size() : EMAIL_TEXT_MAX;
  if (n > 0) std::memcpy(field, text.data(), n);
  field[n] = '\0';
}

// The value of a text line: the line less its key, cut to the field.
void read_text_value(std::string_view line, size_t skip, char *field) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  std::string_view value = line.size() > skip ? line.substr(skip) : std::string_view();
  value = value.substr(0, utf8_prefix_length(value, EMAIL_TEXT_MAX));
  if (value == "NA" || value == "NA ") value = {};
  set_text(field, value);
}

// One whole-token decimal integer within int range.
bool parse_int(std::string_view token, int32_t *out) {
  if (token.empty() || token.size() > 20) return false;
  char buf[24];
  std::memcpy(buf, token.data(), token.size());
  buf[token.size()] = '\0';
  char *end = nullptr;
  errno = 0;
  const long value = std::strtol(buf, &end, 10);
  if (errno != 0 || end != buf + token.size() || value < INT32_MIN || value > INT32_MAX) return false;
  *out = static_cast<int32_t>(value);
  return true;
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view next_token(std::string_view &rest) {
  size_t i = 0;
  while (i < rest.size() && is_blank(rest[i])) ++i;
  size_t j = i;
  while (j < rest.size() && !is_blank(rest[j])) ++j;
  std::string_view token = rest.substr(i, j - i);
  rest.remove_prefix(j);
  return token;
}

// "INTERVAL_VALUES= a b c d e": the first word is skipped; each number that
// is missing or unreadable keeps the default already in opts.
void read_numbers(std::string_view line, _email_opts *opts) {
  int32_t *const numbers[NUMBER_COUNT] = {&opts->once_only, &opts->interval_index, &opts->daily_hour,
                                          &opts->daily_min, &opts->daily_sec};
  next_token(line);
  for (int32_t *number : numbers) {
    const std::string_view token = next_token(line);
    if (token.empty()) break;
    parse_int(token, number);
  }
}

// Values that would make the monitor mail at every check, or never, are
// brought back to their defaults.
void clamp_numbers(_email_opts *opts) {
  if (opts->once_only != 0 && opts->once_only != 1) opts->once_only = DEFAULT_ONCE_ONLY;
  if (opts->interval_index < 0 || opts->interval_index > INTERVAL_MAX) opts->interval_index = INTERVAL_DISABLED;
  if (opts->daily_hour < 0 || opts->daily_hour > 23 || opts->daily_min < 0 || opts->daily_min > 59 ||
      opts->daily_sec < 0 || opts->daily_sec > 59) {
    opts->daily_hour = DEFAULT_DAILY_HOUR;
    opts->daily_min = 0;
    opts->daily_sec = 0;
  }
}

// Collects the first five lines of a file fed in pieces, each kept up to
// LINE_KEEP bytes; the rest of a long line is skipped, never taken for the
// next line.
class line_collector {
 public:
  void feed(const char *data, size_t len) {
    for (size_t i = 0; i < len && !full(); ++i) {
      if (data[i] == '\n') {
        ++count_;
        continue;
      }
      if (lines_[count_].size() < LINE_KEEP) lines_[count_].push_back(data[i]);
    }
  }
  bool full() const { return count_ >= LINE_COUNT; }
  std::string_view line(int n) const { return lines_[n]; }
  // Lines present: the complete ones and an unterminated last one.
  int present() const { return full() ? LINE_COUNT : count_ + (lines_[count_].empty() ? 0 : 1); }

 private:
  std::string lines_[LINE_COUNT];
  int count_ = 0;
};

void parse_lines(const line_collector &lines, _email_opts *opts) {
  default_email_options(opts);
  const int present = lines.present();
  for (int i = 0; i < 4 && i < present; ++i)
    read_text_value(lines.line(i), TEXT_FIELDS[i].skip, TEXT_FIELDS[i].get(opts));
  if (present == LINE_COUNT) read_numbers(lines.line(4), opts);
  clamp_numbers(opts);
}

bool read_fd_lines(int fd, line_collector &lines) {
  char buf[4096];
  while (!lines.full()) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    lines.feed(buf, static_cast<size_t>(n));
  }
  return true;
}

// Texts as they are stored: cut at a line end, "NA" when too short.
void apply_store_rules(_email_opts *opts) {
  for (const text_field &f : TEXT_FIELDS) {
    char *text = f.get(opts);
    text[strnlen(text, EMAIL_TEXT_MAX)] = '\0';
    text[std::strcspn(text, "\r\n")] = '\0';
    if (std::strlen(text) < static_cast<size_t>(EMAIL_NA_BELOW)) std::snprintf(text, EMAIL_TEXT_MAX + 1, "NA");
  }
}

}  // namespace

void default_email_options(_email_opts *opts) {
  clear_email_options(opts);
  opts->once_only = DEFAULT_ONCE_ONLY;
  opts->interval_index = INTERVAL_DISABLED;
  opts->daily_hour = DEFAULT_DAILY_HOUR;
}

void clear_email_options(_email_opts *opts) { std::memset(opts, 0, sizeof *opts); }

void copy_email_options(_email_opts *dst, const _email_opts *src) {
  if (dst == src) return;
  for (const text_field &f : TEXT_FIELDS) {
    const char *from = f.get(const_cast<_email_opts *>(src));
    set_text(f.get(dst), std::string_view(from, strnlen(from, EMAIL_TEXT_MAX)));
  }
  dst->once_only = src->once_only;
  dst->interval_index = src->interval_index;
  dst->daily_hour = src->daily_hour;
  dst->daily_min = src->daily_min;
  dst->daily_sec = src->daily_sec;
}

int compare_email_options(const _email_opts *a, const _email_opts *b) {
  for (const text_field &f : TEXT_FIELDS) {
    if (std::strncmp(f.get(const_cast<_email_opts *>(a)), f.get(const_cast<_email_opts *>(b)), EMAIL_TEXT_MAX) != 0)
      return 0;
  }
  return a->once_only == b->once_only && a->interval_index == b->interval_index && a->daily_hour == b->daily_hour &&
                 a->daily_min == b->daily_min && a->daily_sec == b->daily_sec
             ? 1
             : 0;
}

std::string email_opts_path() { return data_path(EMAIL_OPTS_NAME); }

int create_email_opts_file(const char *path) {
  if (path == nullptr || path[0] == '\0') return -1;
  // O_EXCL: a file made meanwhile by another program is never overwritten.
  // A reader that catches this file half written still reads defaults.
  unique_fd fd = open_data_file(path, O_WRONLY | O_CREAT | O_EXCL, 0644);
  if (!fd.valid()) return -1;
  _email_opts defaults;
  default_email_options(&defaults);
  std::string text;
  for (const text_field &f : TEXT_FIELDS) text += std::string(f.key) + " NA \n";
  char numbers[80];
  std::snprintf(numbers, sizeof numbers, "%s %d %d %d %d %d \n", INTERVAL_KEY, defaults.once_only,
                defaults.interval_index, defaults.daily_hour, defaults.daily_min, defaults.daily_sec);
  text += numbers;
  const bool written = write(fd.get(), text.data(), text.size()) == static_cast<ssize_t>(text.size());
  return written && close(fd.release()) == 0 ? 0 : -1;
}

void parse_email_options(const char *text, size_t len, _email_opts *opts) {
  line_collector lines;
  lines.feed(text, len);
  parse_lines(lines, opts);
}

int load_email_options(_email_opts *opts) {
  const std::string path = email_opts_path();
  if (path.empty()) return -1;
  unique_fd fd = open_data_file(path, O_RDONLY);
  // Only a missing file gets the defaults: a file that exists but cannot be
  // read now (permissions, I/O error) is the user's and stays as it is.
  if (!fd.valid() && errno == ENOENT) {
    create_email_opts_file(path.c_str());
    fd = open_data_file(path, O_RDONLY);
  }
  if (!fd.valid()) return -1;
  line_collector lines;
  if (!read_fd_lines(fd.get(), lines)) return -1;
  parse_lines(lines, opts);
  return 0;
}

std::string format_email_options(const _email_opts *opts) {
  _email_opts stored;
  copy_email_options(&stored, opts);
  apply_store_rules(&stored);
  std::string text;
  for (const text_field &f : TEXT_FIELDS) text += std::string(f.key) + " " + f.get(&stored) + "\n";
  char numbers[128];
  std::snprintf(numbers, sizeof numbers, "%s %d %d %d %d %d \n", INTERVAL_KEY, stored.once_only,
                stored.interval_index, stored.daily_hour, stored.daily_min, stored.daily_sec);
  return text + numbers;
}

int save_email_options(_email_opts *opts) {
  const std::string path = email_opts_path();
  if (path.empty()) return -1;
  apply_store_rules(opts);
  // Keep a mode the user chose for the file (say 0600).
  struct stat st{};
  const int mode = lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? static_cast<int>(st.st_mode & 0777) : 0644;
  return replace_data_file(path, format_email_options(opts), mode);
}

int is_valid_time(const char *text, std::string &said) {
  const int n = text == nullptr ? 0 : static_cast<int>(strnlen(text, 64));
  said.clear();
  auto fail = [&said](const char *format, int value) {
    char line[EMAIL_TEXT_MAX];
    std::snprintf(line, sizeof line, format, value);
    said += line;
    return 0;
  };
  if (n != 9 && n != 10) return fail("Invalid length, %d\n", n);
  auto from_end = [&](int k) { return text[n - k]; };
  auto digit = [](char c, char hi) { return c >= '0' && c <= hi; };
  if (from_end(1) != 'm') return fail("Invalid last character, %c\n", from_end(1));
  if (from_end(2) != 'a' && from_end(2) != 'p') return fail("Invalid ap value, %c\n", from_end(2));
  if (!digit(from_end(3), '9')) return fail("Invalid character for low seconds, %c\n", from_end(3));
  if (!digit(from_end(4), '5')) return fail("Invalid character for high seconds, %c\n", from_end(4));
  if (from_end(5) != ':') return fail("Invalid min sec separator, %c\n", from_end(5));
  if (!digit(from_end(6), '9')) return fail("Invalid character for low minutes, %c\n", from_end(6));
  if (!digit(from_end(7), '5')) return fail("Invalid character for high minutes, %c\n", from_end(7));
  if (from_end(8) != ':') return fail("Invalid hour min separator, %c\n", from_end(8));
  if (n == 9) return text[0] >= '1' && text[0] <= '9' ? 1 : fail("Invalid single digit hour, %c\n", text[0]);
  said = "Length = 10 : ";
  if (text[0] == '0')
    return text[1] >= '1' && text[1] <= '9'
               ? 1
               : fail("0 at the beginning, invalid second character for hour, %c\n", text[1]);
  if (text[0] != '1') return fail("Invalid first hour digit, %c\n", text[0]);
  return text[1] >= '0' && text[1] <= '2' ? 1 : fail("1 at the beginning, invalid second character for hour, %c\n", text[1]);
}

int set_new_email_time(const char *text, _email_opts *opts) {
  const int n = static_cast<int>(strnlen(text, 64));
  if (n != 9 && n != 10) return opts->daily_hour;
  auto two = [&](int k) { return (text[n - k] - '0') * 10 + (text[n - k + 1] - '0'); };
  opts->daily_sec = two(4);
  opts->daily_min = two(7);
  const int hour12 = n == 9 ? text[0] - '0' : (text[0] - '0') * 10 + (text[1] - '0');
  const int pm = std::strncmp(text + n - 2, "am", 2) == 0 ? 0 : 1;
  const int hour24 = convert_12h_to_24h_format(hour12, pm);
  if (hour24 >= 0) opts->daily_hour = hour24;
  return opts->daily_hour;
}

}  // namespace kx7
