#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/app-log.h"
#include "internal/app-log.h"
#include "app/paths.h"

#include "calendar.h"
#include "home.h"
#include "scoped.h"
#include "stand_ins.h"
#include "text.h"

namespace kx7 {
namespace {

using test::ScopedEnv;
using test::TempDir;
using test::TempHome;

namespace fs = std::filesystem;

const char *const STAMP = R"((0[1-9]|1[0-2])/(0[1-9]|[12]\d|3[01])/\d{4} ([1-9]|1[0-2]):[0-5]\d:[0-5]\d (AM|PM))";

// Runs the test body in another working directory, restoring it after.
class ScopedCwd {
 public:
  explicit ScopedCwd(const fs::path &dir) : old_(fs::current_path()) { fs::current_path(dir); }
  ~ScopedCwd() { fs::current_path(old_); }

 private:
  fs::path old_;
};

// `count` numbered lines of `width` bytes each (line end included).
std::vector<std::string> numbered_lines(int count, size_t width) {
  std::vector<std::string> lines;
  for (int i = 0; i < count; ++i) {
    char head[32];
    snprintf(head, sizeof head, "line %06d ", i);
    std::string line(head);
    line.resize(width - 1, '.');
    lines.push_back(line + "\n");
  }
  return lines;
}

std::string join(const std::vector<std::string> &lines, size_t from = 0) {
  std::string text;
  for (size_t i = from; i < lines.size(); ++i) text += lines[i];
  return text;
}

// 12000 lines whose first one is stretched so the whole is exactly `size`.
std::vector<std::string> lines_of_total_size(size_t size) {
  auto lines = numbered_lines(12000, 80);
  const size_t rest = join(lines, 1).size();
  lines[0].insert(0, size - rest - lines[0].size(), 'x');
  return lines;
}

bool matches_entry(const std::string &text, const std::string &source, const std::string &message) {
  return std::regex_match(text, std::regex(std::string(STAMP) + ": " + source + ": " + message + "\n\n"));
}

// ---- time stamp and header ------------------------------------------------

TEST(LogDateTime, TwelveHourClockStamp) {
  const struct {
    struct tm t;
    const char *expected;
  } cases[] = {
      {test::calendar_time(2007, 7, 3, 0, 5, 9), "07/03/2007 12:05:09 AM"},
      {test::calendar_time(2007, 7, 3, 13, 0, 0), "07/03/2007 1:00:00 PM"},
      {test::calendar_time(2010, 12, 31, 12, 0, 0), "12/31/2010 12:00:00 PM"},
      {test::calendar_time(2010, 1, 1, 11, 59, 59), "01/01/2010 11:59:59 AM"},
      {test::calendar_time(2010, 1, 1, 23, 59, 59), "01/01/2010 11:59:59 PM"},
  };
  for (const auto &c : cases) {
    char out[LOG_STAMP_SIZE];
    EXPECT_STREQ(format_log_date_time(c.t, out, sizeof out), c.expected);
  }
}

TEST(LogDateTime, BoundedByTheBuffer) {
  char out[12];
  memset(out, '#', sizeof out);
  format_log_date_time(test::calendar_time(2007, 7, 3, 0, 5, 9), out, 8);
  EXPECT_STREQ(out, "07/03/2");
  EXPECT_EQ(out[8], '#');
}

TEST(LogDateTime, FromCalendarTimeInLocalZone) {
  ScopedEnv tz("TZ", "UTC0");
  tzset();
  char out[LOG_STAMP_SIZE];
  EXPECT_STREQ(format_log_time(1183421109, out, sizeof out), "07/03/2007 12:05:09 AM");
  EXPECT_STREQ(format_log_time(1183467600, out, sizeof out), "07/03/2007 1:00:00 PM");
  // A time with no local calendar date.
  EXPECT_STREQ(format_log_time(std::numeric_limits<time_t>::max(), out, sizeof out), "Unable to get Time");
  tzset();
}

TEST(LogDateTime, CurrentTimeHasStampShape) {
  EXPECT_TRUE(std::regex_match(get_current_log_date_time(), std::regex(STAMP))) << get_current_log_date_time();
}

TEST(LogHeader, ColumnNumbersAndRule) {
  char *text = nullptr;
  size_t size = 0;
  FILE *out = open_memstream(&text, &size);
  ASSERT_NE(out, nullptr);
  print_header_to_log_file(out);
  fclose(out);
  EXPECT_STREQ(text,
               "\t 0   1   2   3   4   5   6   7   8   9   A   B   C   D   E   F   \n"
               "\t--   --   --   --   --   --   --   --   --   --   --   --   --   --   --   --   \n");
  free(text);
}

// ---- writing entries ------------------------------------------------------

TEST(AppLog, EntriesAppendedAsStampSourceMessageAndEmptyLine) {
  TempHome home;
  write_kx7_app_log("send_command_kx7_file", "Unable to open /media/my disk/kx7cmd");
  write_kx7_app_log("KX7 Console", "Started");
  const std::string text = home.app_log();
  const std::regex shape(std::string("(") + STAMP + ": send_command_kx7_file: Unable to open /media/my disk/kx7cmd\n\n)(" +
                         STAMP + ": KX7 Console: Started\n\n)");
  EXPECT_TRUE(std::regex_match(text, shape)) << text;
}

TEST(AppLog, MissingHomeWritesNothing) {
  for (const char *value : {static_cast<const char *>(nullptr), ""}) {
    TempDir cwd;
    ScopedCwd in(cwd.path());
    ScopedEnv home("HOME", value);
    write_kx7_app_log("KX7 Console", "no home");
    EXPECT_TRUE(fs::is_empty(cwd.path()));
  }
}

TEST(AppLog, MissingLogsDirectoryLosesEntrySilently) {
  TempHome home({.config = false, .logs = false});
  write_kx7_app_log("KX7 Console", "lost");
  EXPECT_FALSE(fs::exists(home.logs_dir()));
  EXPECT_TRUE(fs::is_empty(home.data_dir()));
}

// ---- trimming -------------------------------------------------------------

TEST(AppLogTrim, ExactlyAtLimitIsNotTrimmed) {
  TempHome home;
  const std::string before = join(lines_of_total_size(LOG_SIZE_LIMIT));
  ASSERT_EQ(before.size(), static_cast<size_t>(LOG_SIZE_LIMIT));
  test::write_text_file(home.app_log_path(), before);
  write_kx7_app_log("Serial Port", "at the limit");
  const std::string after = home.app_log();
  ASSERT_EQ(after.compare(0, before.size(), before), 0);
  EXPECT_TRUE(matches_entry(after.substr(before.size()), "Serial Port", "at the limit"));
}

TEST(AppLogTrim, OneByteOverKeepsLastLinesThenAppends) {
  TempHome home;
  const auto lines = lines_of_total_size(LOG_SIZE_LIMIT + 1);
  test::write_text_file(home.app_log_path(), join(lines));
  write_kx7_app_log("Serial Port", "over the limit");
  const std::string kept = join(lines, lines.size() - LOG_KEEP_LINES);
  const std::string after = home.app_log();
  ASSERT_EQ(after.compare(0, kept.size(), kept), 0) << after.substr(0, 100);
  EXPECT_TRUE(matches_entry(after.substr(kept.size()), "Serial Port", "over the limit"));
  EXPECT_FALSE(fs::exists(home.app_log_path() + ".tmp1"));
}

TEST(AppLogTrim, KeepsTailLinesOfAnyLogFile) {
  const auto short_lines = numbered_lines(14000, 80);
  const auto many = numbered_lines(10001, 120);
  const auto few = numbered_lines(5000, 220);  // over the limit in fewer lines
  std::string unterminated = join(many);
  unterminated.pop_back();
  const std::string kept_long = join(many, many.size() - 7645);
  const struct {
    const char *what;
    std::string before, expected;
  } cases[] = {
      // 10000 lines of 80 bytes fit well under the limit.
      {"more lines than kept", join(short_lines), join(short_lines, 4000)},
      // 10000 lines of 120 bytes would still be over it: the newest whole
      // lines within LOG_TRIM_TARGET (917,504 bytes) are kept, 7645 of them.
      {"long lines", join(many), kept_long},
      {"last line without line end", unterminated, kept_long.substr(0, kept_long.size() - 1)},
      {"fewer lines than kept", join(few), join(few, few.size() - 4170)},
      {"under the limit", join(numbered_lines(10500, 90)), join(numbered_lines(10500, 90))},
  };
  for (const auto &c : cases) {
    TempDir dir;
    const fs::path log = dir.path() / "kx7_event.log";
    test::write_text_file(log, c.before);
    ASSERT_EQ(chmod(log.c_str(), 0640), 0);
    check_resize__log_file(log.c_str());
    EXPECT_TRUE(test::read_text_file(log) == c.expected) << c.what;
    struct stat st;
    ASSERT_EQ(stat(log.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u) << c.what;
    ASSERT_EQ(stat((log.string() + ".lock").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u) << c.what;
    int entries = 0;
    for ([[maybe_unused]] const auto &e : fs::directory_iterator(dir.path())) ++entries;
    EXPECT_EQ(entries, 2) << c.what << ": a scratch file was left behind";
  }
}

// A HOME with a blank and shell syntax in its name is only ever a path: no
// shell runs it and no helper program is started.
TEST(AppLogTrim, HomeWithShellCharactersRunsNothing) {
  TempHome home({.name = "with blank $(touch x);`touch y`"});
  const fs::path marks = fs::path(home.scratch()) / "marks";
  fs::create_directories(marks);
  const test::StandIns stubs(home.scratch() + "/stubs", test::StandIns::Path::only);
  for (const char *name : {"touch", "tail", "cp", "rm", "sh", "bash", "dash"})
    stubs.add(name, ": > '" + (marks / name).string() + "'\n");
  TempDir cwd;
  ScopedCwd in(cwd.path());

  const auto lines = lines_of_total_size(LOG_SIZE_LIMIT + 1);
  test::write_text_file(home.app_log_path(), join(lines));
  write_kx7_app_log("KX7 Application", "odd home");

  const std::string kept = join(lines, lines.size() - LOG_KEEP_LINES);
  const std::string after = home.app_log();
  ASSERT_EQ(after.compare(0, kept.size(), kept), 0);
  EXPECT_TRUE(matches_entry(after.substr(kept.size()), "KX7 Application", "odd home"));
  EXPECT_TRUE(fs::is_empty(marks)) << "a helper program or shell was started";
  EXPECT_TRUE(fs::is_empty(cwd.path()));
}

// One process appends entries while another keeps trimming the oversized
// log; the trim must never drop an entry appended meanwhile.
TEST(AppLogTrim, ConcurrentEntriesSurviveTrims) {
  constexpr int ENTRIES = 60;
  TempHome home;
  test::write_text_file(home.app_log_path(), join(numbered_lines(LOG_KEEP_LINES, 120)));
  ASSERT_GT(static_cast<long>(fs::file_size(home.app_log_path())), LOG_SIZE_LIMIT);

  fflush(nullptr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    for (int i = 0; i < ENTRIES; ++i) write_kx7_app_log("child", ("entry " + std::to_string(i)).c_str());
    _exit(0);
  }
  int status = 0;
  int trims = 0;
  while (waitpid(child, &status, WNOHANG) == 0) {
    check_resize__log_file(home.app_log_path().c_str());
    ++trims;
  }
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_GT(trims, 0);

  const std::string text = home.app_log();
  for (int i = 0; i < ENTRIES; ++i) {
    const std::string needle = ": child: entry " + std::to_string(i) + "\n\n";
    EXPECT_NE(text.find(needle), std::string::npos) << "lost entry " << i;
  }
}

// ---- files that are not what they should be, full disks ------------------

TEST(AppLog, LineEndsInsideAnEntryAreEscaped) {
  TempHome home;
  // A mount point may hold a line end (\012 in the mount table).
  write_kx7_app_log("Serial\nPort", "open1 /mnt/a\nb/kx7cmd\r failed\n");
  const std::string text = home.app_log();
  const std::string escaped = R"(: Serial\\nPort: open1 /mnt/a\\nb/kx7cmd\\r failed\n\n\n)";
  EXPECT_TRUE(std::regex_match(text, std::regex(std::string(STAMP) + escaped))) << text;
}

// A log over the limit in a few long lines: trimmed once to well under the
// limit, after which entries are appended to the same file rather than the
// whole log being rewritten and forced to disk for each.
TEST(AppLogTrim, FewLongLinesAreTrimmedOnceNotOnEveryEntry) {
  TempHome home;
  test::write_text_file(home.app_log_path(), join(numbered_lines(300, 4000)));  // 1.2 MB
  write_kx7_app_log("KX7 Console", "first");
  struct stat first{};
  ASSERT_EQ(stat(home.app_log_path().c_str(), &first), 0);
  EXPECT_LE(first.st_size, LOG_TRIM_TARGET + 100);
  for (int i = 0; i < 20; ++i) write_kx7_app_log("KX7 Console", "next");
  struct stat later{};
  ASSERT_EQ(stat(home.app_log_path().c_str(), &later), 0);
  EXPECT_EQ(later.st_ino, first.st_ino) << "the log was rewritten again";
  EXPECT_GT(later.st_size, first.st_size);
}

// Trimming by size keeps whole entries: the log still begins with one.
TEST(AppLogTrim, SizeTrimKeepsWholeEntries) {
  TempHome home;
  std::string old;
  for (int i = 0; i < 400; ++i)
    old += "07/03/2007 1:00:00 PM: old: " + std::to_string(i) + " " + std::string(3000, 'x') + "\n\n";
  test::write_text_file(home.app_log_path(), old);
  write_kx7_app_log("KX7 Console", "new");
  const std::string text = home.app_log();
  EXPECT_LE(text.size(), static_cast<size_t>(LOG_TRIM_TARGET) + 100);
  EXPECT_EQ(text.compare(0, 28, "07/03/2007 1:00:00 PM: old: "), 0) << text.substr(0, 40);
  const size_t kept = text.rfind("\n\n", text.size() - 3) + 2;
  EXPECT_EQ(old.compare(old.size() - kept, kept, text, 0, kept), 0);
  EXPECT_TRUE(matches_entry(text.substr(kept), "KX7 Console", "new"));
}

// A directory at the lock's name must not stop trimming for good: the log's
// directory is locked instead, and the log says so once.
TEST(AppLogTrim, DirectoryAtTheLockNameStillTrims) {
  TempHome home;
  const fs::path lock = home.app_log_path() + ".lock";
  fs::create_directory(lock);
  test::write_text_file(home.app_log_path(), join(numbered_lines(14000, 80)));
  write_kx7_app_log("KX7 Console", "one");
  write_kx7_app_log("KX7 Console", "two");
  const std::string text = home.app_log();
  EXPECT_LE(text.size(), static_cast<size_t>(LOG_SIZE_LIMIT));
  const std::string note =
      ": Application Log: " + lock.string() + " is not a regular file; the log's directory is locked instead\n\n";
  const size_t at = text.find(note);
  EXPECT_NE(at, std::string::npos) << text.substr(text.size() - 300);
  EXPECT_EQ(text.find(note, at + 1), std::string::npos) << "said more than once";
  EXPECT_TRUE(text.ends_with(": KX7 Console: two\n\n"));
  EXPECT_TRUE(fs::is_directory(lock));
}

// A full disk takes only part of an entry: that part is cut off again, so
// the next entry starts on a line of its own.
TEST(AppLog, ShortWriteIsCutBackToTheEntrysStart) {
  TempHome home;
  test::write_text_file(home.app_log_path(), "earlier\n\n");
  fflush(nullptr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    rlimit normal{};
    getrlimit(RLIMIT_FSIZE, &normal);
    rlimit full = normal;
    full.rlim_cur = 9 + 20;  // room for 20 bytes of the entry
    setrlimit(RLIMIT_FSIZE, &full);
    write_kx7_app_log("KX7 Console", "torn by a full disk");
    setrlimit(RLIMIT_FSIZE, &normal);
    write_kx7_app_log("KX7 Console", "whole");
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const std::string text = home.app_log();
  EXPECT_TRUE(std::regex_match(text, std::regex("earlier\n\n" + std::string(STAMP) + ": KX7 Console: whole\n\n")))
      << text;
}

// The log through a link is never written, nor replaced by trimming; the
// program says so once on its error output.
TEST(AppLog, LogThatIsALinkIsLeftAlone) {
  TempHome home;
  const fs::path target = fs::path(home.scratch()) / "elsewhere.log";
  const std::string big = join(numbered_lines(14000, 80));
  test::write_text_file(target, big);
  fs::create_symlink(target, home.app_log_path());
  testing::internal::CaptureStderr();
  write_kx7_app_log("KX7 Console", "one");
  write_kx7_app_log("KX7 Console", "two");
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(fs::is_symlink(home.app_log_path()));
  EXPECT_TRUE(test::read_text_file(target) == big);
  EXPECT_EQ(err, "kx7: " + home.app_log_path() + " is not a regular file; application log entries are not written\n");
}

// A FIFO at the log's name (or at its lock's) never blocks the program.
TEST(AppLog, FifoNeverBlocks) {
  for (const char *suffix : {"", ".lock"}) {
    TempHome home;
    const std::string fifo = home.app_log_path() + suffix;
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      alarm(60);  // a watchdog: a blocked child fails the test instead of hanging it
      int devnull = open("/dev/null", O_WRONLY);
      dup2(devnull, STDERR_FILENO);
      write_kx7_app_log("KX7 Console", "entry");
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "blocked: " << suffix;
    struct stat st{};
    ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
  }
}

}  // namespace
}  // namespace kx7
