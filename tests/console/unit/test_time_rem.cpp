// The copy screen's pure parts: time-remaining text, gigabytes to copy, how
// a poll ends the screen, and the record of the last copy.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "link/field-map.h"
#include "home.h"
#include "sync-data.h"
#include "text.h"

namespace kx7::console {
namespace {

// One row of the remaining-time table. The tail must match exactly, including the prefix's
// spelling and the double blanks after each number.
struct time_rem_case {
  uint64_t done;
  uint64_t total;
  int32_t elapsed;
  const char *tail;  // what follows "    - Time Reamaining... "
};

class TimeRemText : public testing::TestWithParam<time_rem_case> {};

// Each row checks a single call, so no state carries over between rows. In the row {60, 3720, 60},
// 3720*60/60 - 60 = 3660 s, shown as 1 hour 1 minute. In the 2^40 row the estimate is held at
// 2147483647 before the 1000 elapsed seconds are taken off. That leaves 2147482647 s, which is
// 596522 hours and 3447 s, so 57 whole minutes.
TEST_P(TimeRemText, FormatsRemainingTime) {
  const time_rem_case &c = GetParam();
  EXPECT_EQ(time_rem_text(c.done, c.total, c.elapsed),
            std::string("    - Time Reamaining... ") + c.tail + "\n\n");
}

// remaining = total * elapsed / done - elapsed
INSTANTIATE_TEST_SUITE_P(
    Table, TimeRemText,
    testing::Values(
        time_rem_case{0, 1000, 5, "Calculating"},           // first poll of a new copy
        time_rem_case{0, 0, 0, "Calculating"},              // nothing known at all
        time_rem_case{500, 1000, 0, "Calculating"},         // no time measured yet
        time_rem_case{100, 150, 100, "Less than 1 Minute"}, // 50 s
        time_rem_case{1, 2, 59, "Less than 1 Minute"},      // 59 s
        time_rem_case{1, 2, 60, "1  Minute"},               // 60 s
        time_rem_case{200, 100, 100, "Less than 1 Minute"}, // done past total
        time_rem_case{1, 2, 3600, "1  Hour "},              // exactly 3600 s
        time_rem_case{60, 3720, 60, "1  Hour 1  Minute"},   // 3660 s
        time_rem_case{60, 3600, 60, "59  Minutes"},         // 59 minutes
        time_rem_case{1, 2, 3599, "59  Minutes"},           // just under an hour
        time_rem_case{60, 7380, 60, "2  Hours 2  Minutes"}, // 7320 s
        time_rem_case{1, 3, 3600, "2  Hours "},             // 7200 s
        // An estimate beyond 32 bits is held at the largest one.
        time_rem_case{1, uint64_t{1} << 40, 1000, "596522  Hours 57  Minutes"}));

TEST(ShowTimeRem, MeasuresFromTheFirstPollItSaw) {
  // Joined at a quarter done: the first poll only takes the baseline; an
  // hour later another quarter is done, so two hours are left.
  set_backup_start_time();
  // Each poll is captured separately, so each one's output is compared on its own.
  testing::internal::CaptureStdout();
  show_time_rem(1000, 4000);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "    - Time Reamaining... Calculating\n\n");
  // Moving the stored start 3600 s back makes the next poll see an hour gone without waiting.
  // Going from the baseline of 1000 of 4000 to 2000 is 1000 per hour, so the remaining 2000 take
  // two hours.
  backup_start_time.time -= 3600;
  testing::internal::CaptureStdout();
  show_time_rem(2000, 4000);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "    - Time Reamaining... 2  Hours \n\n");
}

// The sector count is stored little-endian across the eight capacity bytes, lowest byte first.
void put_capacity(_kx7info &info, uint64_t sectors) {
  for (int k = 0; k < 8; ++k) info.array_buff[arr::CAPACITY + k] = (sectors >> (8 * k)) & 0xFF;
}

std::string one_decimal(double value) {
  char text[64];
  snprintf(text, sizeof text, "%.1f", value);
  return text;
}

// The expected values fit 512-byte sectors and 10^9-byte gigabytes. 976773168 * 512 ≈ 500.108e9,
// so 100% prints 500.1, 50% prints 250.1 (250.054 rounded), and 1% prints 5.0.
TEST(GetTotGigsToCopy, IsThePercentOfTheCapacity) {
  _kx7info info{};
  put_capacity(info, 976773168);  // 500.1 GB
  const struct {
    int percent;
    const char *gigs;
  } cases[] = {{100, "500.1"}, {50, "250.1"}, {1, "5.0"}, {99, "495.1"}, {0, "0.0"}};
  for (const auto &c : cases) {
    EXPECT_EQ(one_decimal(get_tot_gigs_to_copy(&info, c.percent)), c.gigs) << c.percent << "%";
  }
}

// 2^33 sectors set only the fifth byte, so a reader of the low four bytes alone would get 0. 2^33
// * 512 ≈ 4398.05e9 prints 4398.0.
TEST(GetTotGigsToCopy, ReadsAllEightCapacityBytes) {
  _kx7info info{};
  put_capacity(info, uint64_t{1} << 33);  // 8589934592 sectors = 4398.0 GB
  EXPECT_EQ(one_decimal(get_tot_gigs_to_copy(&info, 100)), "4398.0");
}

// Raw bytes for the unit record. decode_unit_state turns them into a state, and classify_copy_end
// chooses how the copy screen ends. stopped says whether the user asked to stop.
struct end_case {
  const char *name;
  unsigned char status;
  unsigned char failure_mark;
  unsigned char ch1[2];  // channel block bytes 0 and 1
  unsigned char ch2[2];
  unsigned char identical;
  bool stopped;
  copy_end expected;
};

class ClassifyCopyEnd : public testing::TestWithParam<end_case> {};

TEST_P(ClassifyCopyEnd, DecidesHowTheScreenEnds) {
  const end_case &c = GetParam();
  _kx7info info{};
  info.array_buff[arr::ARRAY_STATUS] = c.status;
  info.array_buff[arr::FAILURE_MARK] = c.failure_mark;
  info.array_buff[arr::CH1_BLOCK + chb::PRESENT] = c.ch1[0];
  info.array_buff[arr::CH1_BLOCK + chb::FAILED] = c.ch1[1];
  info.array_buff[arr::CH2_BLOCK + chb::PRESENT] = c.ch2[0];
  info.array_buff[arr::CH2_BLOCK + chb::FAILED] = c.ch2[1];
  info.array_buff[arr::DATA_IDENTICAL] = c.identical;
  EXPECT_EQ(classify_copy_end(decode_unit_state(&info), c.stopped), c.expected);
}

// The mark byte and a channel's failed code, as the rows use them.
constexpr unsigned char MARK = arr::DRIVE_FAILED_MARK;
constexpr unsigned char FAILED = chb::FAILED_CODE;

// The rows give this precedence. Status 1 is running whatever else is set. Statuses other than 0,
// 1 and 2 are other_status even with a mark or a stop. Channel failure counts only with the mark:
// ch1 is named before ch2, and a mark with both channels present is failed_unnamed. A user stop
// beats completion. Completion needs DATA_IDENTICAL to be exactly 1, and any other value ends
// silently.
INSTANTIATE_TEST_SUITE_P(
    Table, ClassifyCopyEnd,
    testing::Values(
        end_case{"running", 1, 0, {1, 0}, {1, 0}, 0, false, copy_end::running},
        end_case{"running_despite_mark", 1, MARK, {0, 0}, {1, 0}, 1, true, copy_end::running},
        end_case{"completed", 2, 0, {1, 0}, {1, 0}, 1, false, copy_end::completed},
        end_case{"completed_idle", 0, 0, {1, 0}, {1, 0}, 1, false, copy_end::completed},
        end_case{"identical_2_is_not_completed", 2, 0, {1, 0}, {1, 0}, 2, false,
                 copy_end::ended_silently},
        end_case{"not_identical", 0, 0, {1, 0}, {1, 0}, 0, false, copy_end::ended_silently},
        end_case{"stop_wins_over_identical", 2, 0, {1, 0}, {1, 0}, 1, true,
                 copy_end::stopped_by_user},
        end_case{"ch1_absent", 0, MARK, {0, 0}, {1, 0}, 0, false, copy_end::ch1_failed},
        end_case{"ch1_first_when_both", 2, MARK, {1, FAILED}, {0, 0}, 1, true,
                 copy_end::ch1_failed},
        end_case{"ch2_failed_code", 0, MARK, {1, 0}, {1, FAILED}, 1, true, copy_end::ch2_failed},
        end_case{"mark_but_both_present", 2, MARK, {1, 0}, {1, 0}, 1, true,
                 copy_end::failed_unnamed},
        end_case{"failed_code_without_mark", 2, 0, {1, 0}, {1, FAILED}, 1, false,
                 copy_end::completed},
        end_case{"status_3", 3, 0, {1, 0}, {1, 0}, 1, false, copy_end::other_status},
        end_case{"status_4_after_stop", 4, 0, {1, 0}, {1, 0}, 1, true, copy_end::other_status},
        end_case{"status_8_with_mark", 8, MARK, {1, 0}, {0, 0}, 0, false,
                 copy_end::other_status},
        end_case{"status_9", 9, 0, {1, 0}, {1, 0}, 0, false, copy_end::other_status},
        end_case{"status_11", 11, 0, {1, 0}, {1, 0}, 0, false, copy_end::other_status},
        end_case{"status_255", 255, 0, {1, 0}, {1, 0}, 1, false, copy_end::other_status}),
    [](const testing::TestParamInfo<end_case> &info) { return std::string(info.param.name); });

// A throwaway HOME for the config file, without the data directory.
class ConfigFile : public testing::Test {
 protected:
  std::string config_path() const { return home_.config_file(); }
  void make_data_dir() const { ASSERT_EQ(mkdir(home_.data_dir().c_str(), 0755), 0); }
  std::string read_config() const { return test::read_text_file(config_path()); }

  // The home starts without the data directory, so each test decides whether the directory exists.
  test::TempHome home_{{.data_dir = false}};
};

TEST_F(ConfigFile, RewritesTheWholeFileWithTheTime) {
  make_data_dir();
  {
    // Two stamp lines plus a line longer than the new content. The exact match below shows the
    // whole file is replaced and no tail of old text survives.
    std::ofstream(config_path()) << "LAST_IM_TM= \nLAST_IM_TM= 12\nsomething longer than the new line\n";
  }
  // The stamp must lie between before and after. Reading it with %lld%c checks that a whole number
  // is followed directly by a line end.
  const long long before = time(nullptr);
  ASSERT_EQ(write_app_config_file(), 0);
  const long long after = time(nullptr);
  const std::string text = read_config();
  long long stamp = -1;
  char end = 0;
  ASSERT_EQ(sscanf(text.c_str(), "LAST_IM_TM= %lld%c", &stamp, &end), 2) << text;
  EXPECT_EQ(end, '\n');
  EXPECT_GE(stamp, before);
  EXPECT_LE(stamp, after);
  EXPECT_EQ(text, "LAST_IM_TM= " + std::to_string(stamp) + "\n");
}

TEST_F(ConfigFile, FailsWithoutTheDataDirectory) {
  // The call fails and does not create the missing directory.
  EXPECT_EQ(write_app_config_file(), -1);
  EXPECT_FALSE(std::filesystem::exists(home_.data_dir()));
}

// Both an unset HOME and an empty one are refused. Neither leaves a config file where the
// temporary home would put it.
TEST_F(ConfigFile, FailsAndWritesNothingWithoutHome) {
  make_data_dir();
  unsetenv("HOME");
  EXPECT_EQ(write_app_config_file(), -1);
  setenv("HOME", "", 1);
  EXPECT_EQ(write_app_config_file(), -1);
  EXPECT_FALSE(std::filesystem::exists(config_path()));
}

}  // namespace
}  // namespace kx7::console
