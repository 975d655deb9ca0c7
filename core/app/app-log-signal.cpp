#include "app/app-log-signal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <string>

#include "app/paths.h"

namespace kx7 {

namespace {

constexpr long SECONDS_PER_DAY = 86400;

// A bounded text built with async-signal-safe steps only.
class entry_text {
 public:
  void put(const char *text) {
    for (; text != nullptr && *text != '\0'; ++text) {
      // Line ends inside a text are written as \n, as the log does.
      if (*text == '\n') {
        put_char('\\');
        put_char('n');
      } else {
        put_char(*text);
      }
    }
  }
  void put_char(char c) {
    if (len_ + 1 < sizeof text_) text_[len_++] = c;
  }
  // value in decimal, at least width digits.
  void put_number(long value, int width) {
    char digits[24];
    int n = 0;
    do {
      digits[n++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value > 0 && n < static_cast<int>(sizeof digits));
    while (n < width && n < static_cast<int>(sizeof digits)) digits[n++] = '0';
    while (n > 0) put_char(digits[--n]);
  }
  // The end of an entry: always there, even when the text was cut.
  void close_entry() {
    if (len_ > sizeof text_ - 3) len_ = sizeof text_ - 3;
    text_[len_++] = '\n';
    text_[len_++] = '\n';
  }
  const char *data() const { return text_; }
  size_t size() const { return len_; }

 private:
  char text_[SIGNAL_LOG_ENTRY_SIZE];
  size_t len_ = 0;
};

// The civil date of a day counted from 1970-01-01 (proleptic Gregorian).
void civil_from_days(long days, long *year, int *month, int *day) {
  days += 719468;
  const long era = (days >= 0 ? days : days - 146096) / 146097;
  const long doe = days - era * 146097;
  const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long mp = (5 * doy + 2) / 153;
  *day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  *month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  *year = yoe + era * 400 + (*month <= 2 ? 1 : 0);
}

// "%02d/%02d/%04d %d:%02d:%02d %s" on the 12-hour clock, as the log's stamp.
void put_stamp(entry_text &out, long local_seconds) {
  long days = local_seconds / SECONDS_PER_DAY;
  long second_of_day = local_seconds % SECONDS_PER_DAY;
  if (second_of_day < 0) {
    second_of_day += SECONDS_PER_DAY;
    --days;
  }
  long year = 0;
  int month = 0, day = 0;
  civil_from_days(days, &year, &month, &day);
  const int hour = static_cast<int>(second_of_day / 3600);
  const int hour12 = hour % 12 == 0 ? 12 : hour % 12;
  out.put_number(month, 2);
  out.put_char('/');
  out.put_number(day, 2);
  out.put_char('/');
  out.put_number(year, 4);
  out.put_char(' ');
  out.put_number(hour12, 1);
  out.put_char(':');
  out.put_number(second_of_day / 60 % 60, 2);
  out.put_char(':');
  out.put_number(second_of_day % 60, 2);
  out.put(hour < 12 ? " AM" : " PM");
}

}  // namespace

void signal_log::prepare() {
  const std::string path = data_path(LOGS_DIR_NAME, APP_LOG_NAME);
  std::snprintf(path_, sizeof path_, "%s", path.size() < sizeof path_ ? path.c_str() : "");
  const time_t now = time(nullptr);
  struct tm local {};
  utc_offset_ = localtime_r(&now, &local) != nullptr ? local.tm_gmtoff : 0;
}

void signal_log::write(const char *source, const char *const *parts) const {
  if (path_[0] == '\0') return;
  const int saved_errno = errno;
  entry_text out;
  put_stamp(out, static_cast<long>(time(nullptr)) + utc_offset_);
  out.put(": ");
  out.put(source);
  out.put(": ");
  for (; *parts != nullptr; ++parts) out.put(*parts);
  out.close_entry();
  // As the log is opened everywhere: a regular file only, never through a
  // link, never waiting on a FIFO (O_NONBLOCK fails on one with no reader).
  const int fd = open(path_, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
  struct stat st {};
  if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    ssize_t n;
    do {
      n = ::write(fd, out.data(), out.size());
    } while (n < 0 && errno == EINTR);
  }
  if (fd >= 0) close(fd);
  errno = saved_errno;
}

}  // namespace kx7
