/*
 * Checks the application log: its twelve-hour time stamp and buffer bound, the hex column header,
 * how entries are appended, and how an oversized log is trimmed. Entries go to
 * logs/kx7_application.log under .orvanekx7 in HOME. Nothing is written when HOME is unset or
 * empty or the logs directory is missing. Trimming starts only above LOG_SIZE_LIMIT and keeps the
 * last LOG_KEEP_LINES lines. It keeps the file's mode, leaves a 0600 lock file and no temporary
 * file, and starts no shell or helper. Entries appended by another process during a trim must
 * survive.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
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

#include "kx7-logs.h"
#include "paths.h"

#include "scoped.h"

namespace kx7 {
namespace {

using test::ScopedEnv;
using test::TempDir;

namespace fs = std::filesystem;

// Checks the shape only: a zero-padded month and day, a four-digit year, an hour from 1 to 12 with
// no leading zero, then AM or PM. It does not check that the day exists in its month.
const char *const STAMP = R"((0[1-9]|1[0-2])/(0[1-9]|[12]\d|3[01])/\d{4} ([1-9]|1[0-2]):[0-5]\d:[0-5]\d (AM|PM))";

// A throwaway HOME (optionally under an awkward name) with the data
// directory and, unless told otherwise, its logs directory.
class TestHome {
 public:
  // create_directories also makes HOME itself, whose name may hold blanks and shell syntax.
  explicit TestHome(const std::string &name = "home", bool with_logs = true)
      : home_(tmp_.path() / name), env_("HOME", home_.c_str()) {
    fs::create_directories(home_ / ".orvanekx7");
    if (with_logs) fs::create_directories(home_ / ".orvanekx7" / "logs");
  }
  fs::path data_dir() const { return home_ / ".orvanekx7"; }
  fs::path log() const { return data_dir() / "logs" / "kx7_application.log"; }
  const fs::path &root() const { return tmp_.path(); }

 private:
  // Member order matters. The temporary directory exists before home_ is built from it, and env_
  // is destroyed first, so HOME is restored before the directory is removed.
  TempDir tmp_;
  fs::path home_;
  ScopedEnv env_;
};

// Runs the test body in another working directory, restoring it after.
class ScopedCwd {
 public:
  // The old directory is read before changing. fs::current_path throws if dir does not exist.
  explicit ScopedCwd(const fs::path &dir) : old_(fs::current_path()) { fs::current_path(dir); }
  ~ScopedCwd() { fs::current_path(old_); }

 private:
  fs::path old_;
};

std::string read_text(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Binary mode writes the bytes unchanged and truncates any existing file.
void write_text(const fs::path &p, const std::string &text) { std::ofstream(p, std::ios::binary) << text; }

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
  // The whole text must be exactly one entry. source and message go into the pattern unescaped,
  // which works because the callers' texts hold no regex metacharacters.
  return std::regex_match(text, std::regex(std::string(STAMP) + ": " + source + ": " + message + "\n\n"));
}

// ---- time stamp and header ------------------------------------------------

struct tm broken_down(int year, int month, int day, int hour, int min, int sec) {
  // Fields not set stay zero.
  struct tm t = {};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = min;
  t.tm_sec = sec;
  return t;
}

TEST(LogDateTime, TwelveHourClockStamp) {
  const struct {
    struct tm t;
    const char *expected;
  } cases[] = {
      {broken_down(2007, 7, 3, 0, 5, 9), "07/03/2007 12:05:09 AM"},
      {broken_down(2007, 7, 3, 13, 0, 0), "07/03/2007 1:00:00 PM"},
      {broken_down(2010, 12, 31, 12, 0, 0), "12/31/2010 12:00:00 PM"},
      {broken_down(2010, 1, 1, 11, 59, 59), "01/01/2010 11:59:59 AM"},
      {broken_down(2010, 1, 1, 23, 59, 59), "01/01/2010 11:59:59 PM"},
  };
  // Midnight prints as 12 AM, noon as 12 PM and 13 as 1 PM. Month and day keep their leading zero
  // and the hour does not.
  for (const auto &c : cases) {
    char out[LOG_STAMP_SIZE];
    EXPECT_STREQ(format_log_date_time(c.t, out, sizeof out), c.expected);
  }
}

TEST(LogDateTime, BoundedByTheBuffer) {
  char out[12];
  memset(out, '#', sizeof out);
  // With size 8, seven characters and a terminator are written and out[8] keeps its fill, so the
  // size bound is kept.
  format_log_date_time(broken_down(2007, 7, 3, 0, 5, 9), out, 8);
  EXPECT_STREQ(out, "07/03/2");
  EXPECT_EQ(out[8], '#');
}

TEST(LogDateTime, FromCalendarTimeInLocalZone) {
  // TZ is set and tzset called so the conversions below are made in UTC.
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
  // open_memstream collects output in a malloc'd buffer. fclose finalises text and size, and the
  // buffer is then freed.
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
  TestHome home;
  // The message keeps its blank and slashes verbatim. The two entries must appear in call order,
  // each followed by an empty line.
  write_kx7_app_log("send_command_kx7_file", "Unable to open /media/my disk/kx7cmd");
  write_kx7_app_log("KX7 Console", "Started");
  const std::string text = read_text(home.log());
  const std::regex shape(std::string("(") + STAMP + ": send_command_kx7_file: Unable to open /media/my disk/kx7cmd\n\n)(" +
                         STAMP + ": KX7 Console: Started\n\n)");
  EXPECT_TRUE(std::regex_match(text, shape)) << text;
}

TEST(AppLog, MissingHomeWritesNothing) {
  // Both a null and an empty HOME value are tried. The empty working directory shows that no log
  // was written at a relative path instead.
  for (const char *value : {static_cast<const char *>(nullptr), ""}) {
    TempDir cwd;
    ScopedCwd in(cwd.path());
    ScopedEnv home("HOME", value);
    write_kx7_app_log("KX7 Console", "no home");
    EXPECT_TRUE(fs::is_empty(cwd.path()));
  }
}

TEST(AppLog, MissingLogsDirectoryLosesEntrySilently) {
  TestHome home("home", false);
  // The logs directory is not created, and nothing else appears in the data directory.
  write_kx7_app_log("KX7 Console", "lost");
  EXPECT_FALSE(fs::exists(home.data_dir() / "logs"));
  EXPECT_TRUE(fs::is_empty(home.data_dir()));
}

// ---- trimming -------------------------------------------------------------

TEST(AppLogTrim, ExactlyAtLimitIsNotTrimmed) {
  TestHome home;
  // A file of exactly LOG_SIZE_LIMIT bytes is left whole, so the limit itself is allowed.
  const std::string before = join(lines_of_total_size(LOG_SIZE_LIMIT));
  ASSERT_EQ(before.size(), static_cast<size_t>(LOG_SIZE_LIMIT));
  write_text(home.log(), before);
  write_kx7_app_log("Serial Port", "at the limit");
  const std::string after = read_text(home.log());
  ASSERT_EQ(after.compare(0, before.size(), before), 0);
  EXPECT_TRUE(matches_entry(after.substr(before.size()), "Serial Port", "at the limit"));
}

TEST(AppLogTrim, OneByteOverKeepsLastLinesThenAppends) {
  TestHome home;
  // One byte over the limit is enough to trigger the trim before the new entry is appended.
  const auto lines = lines_of_total_size(LOG_SIZE_LIMIT + 1);
  write_text(home.log(), join(lines));
  write_kx7_app_log("Serial Port", "over the limit");
  const std::string kept = join(lines, lines.size() - LOG_KEEP_LINES);
  const std::string after = read_text(home.log());
  ASSERT_EQ(after.compare(0, kept.size(), kept), 0) << after.substr(0, 100);
  EXPECT_TRUE(matches_entry(after.substr(kept.size()), "Serial Port", "over the limit"));
  EXPECT_FALSE(fs::exists(home.log().string() + ".tmp1"));
}

// The expected texts show 10000 lines kept. 10001 lines lose only the first, and a last line
// without a line end stays without one. Files with fewer lines, or under the size limit, are left
// unchanged.
TEST(AppLogTrim, KeepsTailLinesOfAnyLogFile) {
  const auto many = numbered_lines(10001, 120);
  const auto few = numbered_lines(5000, 220);  // over the limit in fewer lines
  std::string unterminated = join(many);
  unterminated.pop_back();
  const struct {
    const char *what;
    std::string before, expected;
  } cases[] = {
      {"more lines than kept", join(many), join(many, 1)},
      {"last line without line end", unterminated, join(many, 1).substr(0, join(many, 1).size() - 1)},
      {"fewer lines than kept", join(few), join(few)},
      {"under the limit", join(numbered_lines(10500, 90)), join(numbered_lines(10500, 90))},
  };
  for (const auto &c : cases) {
    TempDir dir;
    const fs::path log = dir.path() / "kx7_event.log";
    write_text(log, c.before);
    // A non-default mode is set so the check can tell that trimming keeps the mode.
    ASSERT_EQ(chmod(log.c_str(), 0640), 0);
    check_resize__log_file(log.c_str());
    EXPECT_TRUE(read_text(log) == c.expected) << c.what;
    struct stat st;
    ASSERT_EQ(stat(log.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u) << c.what;
    ASSERT_EQ(stat((log.string() + ".lock").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u) << c.what;
    EXPECT_FALSE(fs::exists(log.string() + ".tmp1")) << c.what;
  }
}

// A HOME with a blank and shell syntax in its name is only ever a path: no
// shell runs it and no helper program is started.
TEST(AppLogTrim, HomeWithShellCharactersRunsNothing) {
  TestHome home("with blank $(touch x);`touch y`");
  const fs::path stubs = home.root() / "stubs";
  const fs::path marks = home.root() / "marks";
  fs::create_directories(stubs);
  fs::create_directories(marks);
  // Each stub records its own run by creating a mark file. PATH holds only the stubs, so starting
  // any of these by name leaves a mark.
  for (const char *name : {"touch", "tail", "cp", "rm", "sh", "bash", "dash"}) {
    std::ofstream(stubs / name) << "#!/bin/sh\n: > '" << (marks / name).string() << "'\n";
    fs::permissions(stubs / name, fs::perms::owner_all);
  }
  ScopedEnv path("PATH", stubs.c_str());
  TempDir cwd;
  ScopedCwd in(cwd.path());

  const auto lines = lines_of_total_size(LOG_SIZE_LIMIT + 1);
  write_text(home.log(), join(lines));
  write_kx7_app_log("KX7 Application", "odd home");

  const std::string kept = join(lines, lines.size() - LOG_KEEP_LINES);
  const std::string after = read_text(home.log());
  ASSERT_EQ(after.compare(0, kept.size(), kept), 0);
  EXPECT_TRUE(matches_entry(after.substr(kept.size()), "KX7 Application", "odd home"));
  EXPECT_TRUE(fs::is_empty(marks)) << "a helper program or shell was started";
  // No stray file such as x or y appears from a split of the odd name.
  EXPECT_TRUE(fs::is_empty(cwd.path()));
}

// One process appends entries while another keeps trimming the oversized
// log; the trim must never drop an entry appended meanwhile.
TEST(AppLogTrim, ConcurrentEntriesSurviveTrims) {
  constexpr int ENTRIES = 60;
  TestHome home;
  // LOG_KEEP_LINES lines of 120 bytes exceed the limit even after a trim, so every trim in the
  // loop has work to do.
  write_text(home.log(), join(numbered_lines(LOG_KEEP_LINES, 120)));
  ASSERT_GT(static_cast<long>(fs::file_size(home.log())), LOG_SIZE_LIMIT);

  // Flushing before fork keeps buffered output from being written twice, once by each process.
  fflush(nullptr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    for (int i = 0; i < ENTRIES; ++i) write_kx7_app_log("child", ("entry " + std::to_string(i)).c_str());
    // _exit ends the child without running the test framework's exit handling or static
    // destructors.
    _exit(0);
  }
  int status = 0;
  int trims = 0;
  // The parent keeps trimming until the child's exit is reaped. WNOHANG keeps each check from
  // blocking.
  while (waitpid(child, &status, WNOHANG) == 0) {
    check_resize__log_file(home.log().c_str());
    ++trims;
  }
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_GT(trims, 0);

  const std::string text = read_text(home.log());
  for (int i = 0; i < ENTRIES; ++i) {
    const std::string needle = ": child: entry " + std::to_string(i) + "\n\n";
    // Each needle carries the source, the number and the closing empty line, so entry 1 cannot
    // match entry 10.
    EXPECT_NE(text.find(needle), std::string::npos) << "lost entry " << i;
  }
}

}  // namespace
}  // namespace kx7
