// The base room's small helpers: hour formats, hexadecimal digits, text cut
// at a character's start, and a child waited for with a limit.
#include "base/clock.h"
#include "base/child.h"
#include "base/text.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstddef>

#include "stub_path.h"

namespace kx7 {
namespace {

TEST(HourFormats, TwentyFourToTwelve) {
  const struct {
    int hour24, hour12, pm;
  } cases[] = {{0, 12, 0}, {1, 1, 0}, {11, 11, 0}, {12, 12, 1}, {13, 1, 1}, {23, 11, 1}};
  for (const auto &c : cases) {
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
    EXPECT_EQ(convert_12h_to_24h_format(hour12, pm), hour);
  }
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
  for (const auto &c : cases) EXPECT_EQ(utf8_prefix_length(c.text, c.max), c.length) << c.text << " max " << c.max;
}

// A child that ends in time gives its status; one that outlives the limit is
// killed and reaped; a pid that is no child of ours is never killed.
TEST(WaitChildLimited, EndedKilledOrLost) {
  const pid_t quick = fork();
  if (quick == 0) _exit(3);
  int status = 0;
  ASSERT_EQ(wait_child_limited(quick, 5000, 10, &status), child_wait::ended);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3);

  const pid_t slow = fork();
  if (slow == 0) {
    pause();
    _exit(0);
  }
  ASSERT_EQ(wait_child_limited(slow, 50, 10, &status), child_wait::killed);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

  EXPECT_EQ(wait_child_limited(slow, 50, 10, &status), child_wait::lost);  // reaped already
  EXPECT_TRUE(test::no_child_left()) << "a child of the caller is left to reap";
}

}  // namespace
}  // namespace kx7
