#include "base/clock.h"
#include "base/child.h"
#include "base/text.h"
#include "app/data-file.h"
#include "unit/measures.h"
#include "link/field-map.h"
#include "firmware/flash-monitor.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "home.h"
#include "scoped.h"
#include "stand_ins.h"
#include "text.h"
#include "terminal.h"

namespace kx7 {
namespace {

using test::ScopedEnv;
using test::TempDir;

namespace fs = std::filesystem;

// ---- conversions ----------------------------------------------------------

TEST(SectorsToGigs, DecimalGigabytes) {
  // 976773168 sectors of 512 bytes are 500,107,862,016 bytes, which is 500.1 in decimal gigabytes
  // (divided by 10^9, not 2^30).
  EXPECT_NEAR(sectors_to_gigs(976773168), 500.1f, 0.01f);
  EXPECT_EQ(sectors_to_gigs(0), 0.0f);
  // 1953125 × 512 = 1,000,000,000 bytes, so the result must come out as exactly 1.0.
  EXPECT_EQ(sectors_to_gigs(1953125), 1.0f);  // exactly 10^9 bytes
  // A count whose byte total does not fit 64 bits must not wrap around.
  const double huge = static_cast<double>(std::numeric_limits<uint64_t>::max()) * 512.0 / 1e9;
  // The expected value is worked out in double, because max × 512 overflows uint64; the tolerance
  // is relative, leaving room for float rounding at this size.
  EXPECT_NEAR(sectors_to_gigs(std::numeric_limits<uint64_t>::max()), huge, huge * 1e-6);
}

// The expected text takes the hex digits as high byte's high nibble, then high byte's low nibble
// with low byte's high nibble, then low byte's low nibble, e.g. 0x12,0x34 gives "1.23.4"; letters
// stay lower case and two zero bytes give "None".
TEST(BiosRev, LevelTextFromLowAndHighByte) {
  const struct {
    unsigned char low, high;
    const char *expected;
  } cases[] = {
      {0x00, 0x00, "None"}, {0x05, 0x10, "1.00.5"}, {0x34, 0x12, "1.23.4"},
      {0xab, 0xcd, "c.da.b"}, {0x00, 0x01, "0.10.0"}, {0x01, 0x00, "0.00.1"},
  };
  for (const auto &c : cases) {
    // The buffer is pre-filled so a missing terminator shows up; the longest result "1.23.4" uses
    // all seven bytes, terminator included, and the return value must be the buffer itself.
    char out[7] = "xxxxxx";
    EXPECT_EQ(get_str_kx7_bios_rev(c.low, c.high, out), out);
    EXPECT_STREQ(out, c.expected) << int(c.low) << " " << int(c.high);
  }
}

TEST(HourFormats, TwentyFourToTwelve) {
  const struct {
    int hour24, hour12, pm;
  } cases[] = {{0, 12, 0}, {1, 1, 0}, {11, 11, 0}, {12, 12, 1}, {13, 1, 1}, {23, 11, 1}};
  for (const auto &c : cases) {
    // The -7 sentinels show whether an invalid hour leaves both outputs untouched.
    int hour12 = -7, pm = -7;
    convert_24h_to_12h_format(c.hour24, &hour12, &pm);
    EXPECT_EQ(hour12, c.hour12) << c.hour24;
    EXPECT_EQ(pm, c.pm) << c.hour24;
  }
  for (int invalid : {-1, 24, 100}) {
    int hour12 = -7, pm = -7;
    convert_24h_to_12h_format(invalid, &hour12, &pm);
    EXPECT_EQ(hour12, -7) << invalid;
    EXPECT_EQ(pm, -7) << invalid;
  }
}

TEST(HourFormats, TwelveToTwentyFour) {
  const struct {
    int hour12, pm, hour24;
  } cases[] = {{12, 0, 0}, {1, 0, 1}, {11, 0, 11}, {12, 1, 12}, {1, 1, 13}, {11, 1, 23},
               {13, 1, -1}, {0, 0, -1}, {0, 1, -1}, {-3, 0, -1}, {5, 2, -1}, {5, -1, -1}};
  for (const auto &c : cases)
    EXPECT_EQ(convert_12h_to_24h_format(c.hour12, c.pm), c.hour24) << c.hour12 << " pm=" << c.pm;
}

TEST(HourFormats, RoundTripEveryHour) {
  for (int hour = 0; hour < 24; ++hour) {
    int hour12 = 0, pm = 0;
    convert_24h_to_12h_format(hour, &hour12, &pm);
    // Every hour of the day must survive the trip to 12-hour form and back.
    EXPECT_EQ(convert_12h_to_24h_format(hour12, pm), hour);
  }
}

TEST(ChannelOffset, OnlyChannelsOneAndTwo) {
  EXPECT_EQ(get_ch_offset_from_channel_num(1), 64);
  EXPECT_EQ(get_ch_offset_from_channel_num(2), 176);
  // Only channels 1 and 2 map to an offset; every other number, negative included, gives -1.
  for (int channel : {0, 3, -1}) EXPECT_EQ(get_ch_offset_from_channel_num(channel), -1) << channel;
}

TEST(CharToHex, DigitsLettersAndTheRest) {
  const struct {
    char c;
    unsigned char value;
  } cases[] = {{'0', 0},   {'9', 9},   {'a', 10},  {'f', 15},  {'A', 10},  {'F', 15},   {'c', 12},
               {'G', 255}, {'g', 255}, {'/', 255}, {':', 255}, {'@', 255}, {'`', 255}, {'\0', 255}};
  for (const auto &c : cases) EXPECT_EQ(char_to_hex(c.c), c.value) << c.c;
}

// A cut never ends inside a character: "é" is C3 A9, "€" is E2 82 AC.
TEST(Utf8PrefixLength, BacksOffToTheStartOfACharacter) {
  const struct {
    const char *text;
    size_t max, length;
  } cases[] = {{"abc", 5, 3},          {"abcdef", 3, 3},      {"a\xC3\xA9", 2, 1},
               {"a\xC3\xA9", 3, 3},    {"\xE2\x82\xAC!", 2, 0}, {"\xE2\x82\xAC!", 3, 3},
               {"ab\xE2\x82\xAC", 4, 2}, {"abc", 0, 0}};
  // For "\xE2\x82\xAC!" with max 2 the cut would split the three-byte character, so the length
  // backs off to 0; with max 3 the whole character fits.
  for (const auto &c : cases) EXPECT_EQ(utf8_prefix_length(c.text, c.max), c.length) << c.text << " max " << c.max;
}

// ---- files and processes --------------------------------------------------

// Stand-in programs found first (and only) on PATH: each records its
// arguments in <out>/<name>.args, with read_stdin the next input line in
// <out>/<name>.stdin, and then marks <out>/<name>.done.
class StubPath {
 public:
  explicit StubPath(const std::vector<std::string> &names, bool read_stdin = false)
      : out_(dir_.path() / "out"),
        bin_((dir_.path() / "bin").string(), test::StandIns::Path::only),
        out_env_("STUB_OUT", out_.c_str()) {
    fs::create_directories(out_);
    for (const auto &name : names)
      bin_.add(name, "echo \"$#:$*\" > \"$STUB_OUT/" + name + ".args\"\n" +
                         (read_stdin ? "read -r rest; echo \"$rest\" > \"$STUB_OUT/" + name + ".stdin\"\n" : "") +
                         ": > \"$STUB_OUT/" + name + ".done\"\n");
  }
  bool ran(const std::string &name) const { return fs::exists(out_ / (name + ".done")); }
  std::string args(const std::string &name) const { return test::read_text_file(out_ / (name + ".args")); }
  std::string input(const std::string &name) const { return test::read_text_file(out_ / (name + ".stdin")); }
  // Bounded wait for a program that the caller does not wait for.
  bool wait_ran(const std::string &name) const {
    // At most 1000 rounds of 10 ms, so about 10 seconds before giving up.
    for (int i = 0; i < 1000 && !ran(name); ++i) {
      const struct timespec pause = {0, 10 * 1000 * 1000};
      nanosleep(&pause, nullptr);
    }
    return ran(name);
  }
  const fs::path &dir() const { return dir_.path(); }

 private:
  TempDir dir_;
  fs::path out_;
  test::StandIns bin_;
  ScopedEnv out_env_;
};

TEST(CheckFileExist, ZeroOnlyWhenMissing) {
  TempDir tmp;
  const fs::path file = tmp.path() / "Debug.txt";
  std::ofstream(file) << "x";
  EXPECT_EQ(check_file_exist(file.c_str()), 1);
  // A directory counts as existing too.
  EXPECT_EQ(check_file_exist(tmp.path().c_str()), 1);
  EXPECT_EQ(check_file_exist((tmp.path() / "missing").c_str()), 0);
}

TEST(CheckDir, CreatesOrAcceptsExistingDirectory) {
  TempDir tmp;
  // The umask is fixed so that the expected mode 0755 does not depend on the mask the tests run
  // under; it is restored at the end.
  const mode_t old_mask = umask(022);
  const fs::path dir = tmp.path() / "logs";
  EXPECT_EQ(check_dir(dir.c_str()), 0);
  struct stat st;
  ASSERT_EQ(stat(dir.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 0755u);
  // A second call on the directory that now exists still succeeds.
  EXPECT_EQ(check_dir(dir.c_str()), 0);
  umask(old_mask);
}

TEST(CheckDir, FailsWhenParentMissingOrNameIsAFile) {
  TempDir tmp;
  EXPECT_EQ(check_dir((tmp.path() / "no" / "such").c_str()), -1);
  const fs::path file = tmp.path() / "plain";
  std::ofstream(file) << "x";
  // A regular file under the name fails rather than counting as a directory.
  EXPECT_EQ(check_dir(file.c_str()), -1);
}

// Runs fn with standard input fed from `input` and standard output captured.
std::string with_console(const std::string &input, const std::function<void(const char *)> &fn, const char *arg) {
  int in_pipe[2];
  if (pipe(in_pipe) != 0) return "pipe failed";
  // The whole input goes into the pipe before fn runs, and the write end is closed, so reads after
  // the input see end of file instead of blocking.
  if (write(in_pipe[1], input.data(), input.size()) != static_cast<ssize_t>(input.size())) return "write failed";
  close(in_pipe[1]);
  FILE *captured = tmpfile();
  // Flushed first so output buffered before the swap does not land in the capture.
  fflush(stdout);
  const int saved_in = dup(STDIN_FILENO);
  const int saved_out = dup(STDOUT_FILENO);
  dup2(in_pipe[0], STDIN_FILENO);
  dup2(fileno(captured), STDOUT_FILENO);
  close(in_pipe[0]);
  fn(arg);
  // Flushed again so whatever fn printed reaches the temporary file before stdout is pointed back.
  fflush(stdout);
  dup2(saved_in, STDIN_FILENO);
  dup2(saved_out, STDOUT_FILENO);
  close(saved_in);
  close(saved_out);
  std::string text;
  // The capture is read from its start after the writes.
  rewind(captured);
  for (int c; (c = fgetc(captured)) != EOF;) text += static_cast<char>(c);
  fclose(captured);
  return text;
}

TEST(DisplayTextFileConsole, PromptsWaitsForEnterThenRunsLess) {
  StubPath stubs({"less"}, true);
  // A name with spaces and "$(x)" only comes through as one unchanged argument if it is never
  // passed through a shell that would split or expand it.
  const std::string file = (stubs.dir() / "my log $(x).log").string();
  int result = -2;
  const std::string shown = with_console(
      "typed\nleft for less\n", [&](const char *f) { result = console::display_text_file_console(f); }, file.c_str());
  EXPECT_EQ(result, 0);
  EXPECT_EQ(shown,
            "\n    The file will be displayed using \"less\"\n"
            "    Use the up/down arrow keys to scroll, 'q' to exit.\n"
            "    Press enter to view.\n");
  // Checked at once, without wait_ran, so the call must have waited for less to end.
  ASSERT_TRUE(stubs.ran("less")) << "returned before less ended";
  // Two arguments, "--" then the file, so a name starting with '-' would not be taken as an
  // option.
  EXPECT_EQ(stubs.args("less"), "2:-- " + file + "\n");
  // Only the line up to Enter was consumed; the rest still belongs to less.
  EXPECT_EQ(stubs.input("less"), "left for less\n");
}

TEST(DisplayTextFileConsole, NoLessOnPathIsReported) {
  // No names: PATH holds no less at all.
  StubPath stubs({});
  int result = 0;
  // The single newline is the Enter the prompt waits for.
  with_console("\n", [&](const char *f) { result = console::display_text_file_console(f); }, "/no/such/file");
  EXPECT_EQ(result, -1);
}

void expect_no_child_left() {
  int status = 0;
  errno = 0;
  // With WNOHANG, waitpid on -1 fails with ECHILD only when there is no child at all; a child
  // still running or not yet reaped would give 0 or its pid.
  EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1) << "a child of the caller is left to reap";
  EXPECT_EQ(errno, ECHILD);
}

TEST(MonControl, StartsOrKillsMonitorWithoutLeavingAChild) {
  const struct {
    int start;
    const char *program, *args;
  } cases[] = {{1, "kx7mon", "0:\n"}, {0, "pkill", "2:-9 kx7mon\n"}};
  const test::TempHome home;  // nothing of the machine's installation is looked at
  for (const auto &c : cases) {
    StubPath stubs({"kx7mon", "pkill"});
    kx7_mon_control(c.start);
    expect_no_child_left();
    // The started program is not waited for by the call, so its record is polled for.
    ASSERT_TRUE(stubs.wait_ran(c.program)) << c.program;
    EXPECT_EQ(stubs.args(c.program), c.args);
  }
}

TEST(MonControl, MissingProgramIsHarmless) {
  const test::TempHome home;
  StubPath stubs({});
  // A monitor that cannot be found gives -1; the stop's result is left unchecked, only that no
  // child remains.
  EXPECT_EQ(kx7_mon_control(1), -1);
  kx7_mon_control(0);
  expect_no_child_left();
}

// A child that ends in time gives its status; one that outlives the limit is
// killed and reaped; a pid that is no child of ours is never killed.
TEST(WaitChildLimited, EndedKilledOrLost) {
  const pid_t quick = fork();
  if (quick == 0) _exit(3);
  int status = 0;
  // A child that exits at once ends well inside the limit, and its exit status 3 comes back
  // through status.
  ASSERT_EQ(wait_child_limited(quick, 5000, 10, &status), child_wait::ended);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3);

  const pid_t slow = fork();
  if (slow == 0) {
    // pause() blocks until a signal arrives, so only the kill ends this child.
    pause();
    _exit(0);
  }
  ASSERT_EQ(wait_child_limited(slow, 50, 10, &status), child_wait::killed);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

  // The pid was reaped by the kill above, so it is no child any more and the call reports it lost
  // without killing anything.
  EXPECT_EQ(wait_child_limited(slow, 50, 10, &status), child_wait::lost);  // reaped already
  expect_no_child_left();
}

}  // namespace
}  // namespace kx7
