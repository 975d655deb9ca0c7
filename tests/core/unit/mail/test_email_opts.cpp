// The "email-opts" file: defaults, the fixed layout, the forgiving reader
// (clamped numbers, whole lines cut on a UTF-8 boundary, CR dropped), the
// save's NA rule, the record helpers and the daily time typed as text.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "mail/email-opts.h"
#include "home.h"
#include "text.h"
#include "internal/email-opts.h"

namespace kx7 {
namespace {

namespace fs = std::filesystem;
using test::TempHome;

// The file the loader writes when none exists: five lines in fixed order, NA for each empty text,
// then once-only, interval index, hour, minute and second, with the hour at 12.
const char *const DEFAULT_FILE = "TO= NA \nFROM= NA \nSMTP= NA \nSUBJECT= NA \nINTERVAL_VALUES= 1 0 12 0 0 \n";

// The data directory alone, so that a file left beside the options shows.
class EmailOptsFile : public ::testing::Test {
 protected:
  fs::path data_dir() const { return home.data_dir(); }
  fs::path opts_file() const { return data_dir() / "email-opts"; }
  fs::path elsewhere() const { return fs::path(home.path()) / "elsewhere"; }

  // With config and logs off, the data directory holds only what the options code writes, which
  // the one-entry count in the save test relies on.
  TempHome home{{.config = false, .logs = false}};
};

TEST_F(EmailOptsFile, MissingFileIsCreatedWithTheDefaults) {
  _email_opts opts;
  // Filled with 'x' bytes first so any field that load leaves unset shows, and NA in the new file
  // must read back as empty.
  std::memset(&opts, 'x', sizeof opts);
  ASSERT_EQ(load_email_options(&opts), 0);
  EXPECT_EQ(test::read_text_file(opts_file()), DEFAULT_FILE);
  EXPECT_STREQ(opts.to_addr, "");
  EXPECT_STREQ(opts.from_addr, "");
  EXPECT_STREQ(opts.smtp_host, "");
  EXPECT_STREQ(opts.subject, "");
  EXPECT_EQ(opts.once_only, 1);
  EXPECT_EQ(opts.interval_index, 0);
  EXPECT_EQ(opts.daily_hour, 12);
  EXPECT_EQ(opts.daily_min, 0);
  EXPECT_EQ(opts.daily_sec, 0);
}

TEST_F(EmailOptsFile, AFileThatCannotBeReadIsNeverReplaced) {
  // Something that exists but cannot be read as the file: a link (never
  // followed) and a directory. Neither is touched, and load fails.
  fs::create_symlink(elsewhere(), opts_file());
  _email_opts opts;
  EXPECT_EQ(load_email_options(&opts), -1);
  EXPECT_TRUE(fs::is_symlink(opts_file()));
  // The link's target was never created, so load did not write through the link.
  EXPECT_FALSE(fs::exists(elsewhere()));

  fs::remove(opts_file());
  fs::create_directory(opts_file());
  EXPECT_EQ(load_email_options(&opts), -1);
  EXPECT_TRUE(fs::is_directory(opts_file()));
}

TEST_F(EmailOptsFile, WithoutTheDataDirectoryLoadFails) {
  fs::remove_all(data_dir());
  _email_opts opts;
  // With the data directory gone, load fails instead of creating anything.
  EXPECT_EQ(load_email_options(&opts), -1);
}

TEST_F(EmailOptsFile, SaveWritesTheLayoutAndLoadReadsItBack) {
  _email_opts opts;
  default_email_options(&opts);
  std::snprintf(opts.to_addr, sizeof opts.to_addr, "ops@example.com");
  std::snprintf(opts.from_addr, sizeof opts.from_addr, "kx7");  // too short: NA
  std::snprintf(opts.smtp_host, sizeof opts.smtp_host, "mx:25");
  std::snprintf(opts.subject, sizeof opts.subject, "Mirror alarm on srv1");
  opts.once_only = 0;
  opts.interval_index = 6;
  opts.daily_hour = 7;
  opts.daily_min = 30;
  opts.daily_sec = 5;
  ASSERT_EQ(save_email_options(&opts), 0);
  EXPECT_STREQ(opts.from_addr, "NA");  // the caller's record follows the file
  EXPECT_EQ(test::read_text_file(opts_file()),
            "TO= ops@example.com\nFROM= NA\nSMTP= mx:25\nSUBJECT= Mirror alarm on srv1\n"
            "INTERVAL_VALUES= 0 6 7 30 5 \n");

  _email_opts loaded;
  ASSERT_EQ(load_email_options(&loaded), 0);
  EXPECT_STREQ(loaded.from_addr, "");  // NA reads back as empty
  opts.from_addr[0] = '\0';
  // compare returns 1 for equal records. The written NA reads back as empty, so the saved record's
  // sender is emptied to match.
  EXPECT_EQ(compare_email_options(&loaded, &opts), 1);
  // Replaced whole through a temporary file: nothing else is left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(data_dir()), fs::directory_iterator()), 1);
}

TEST_F(EmailOptsFile, SaveCutsATextAtItsLineEndAndKeepsTheFileMode) {
  test::write_text_file(opts_file(), DEFAULT_FILE);
  // The mode set here must survive the save's replacement of the file.
  chmod(opts_file().c_str(), 0600);
  _email_opts opts;
  default_email_options(&opts);
  // Everything from the newline on is dropped, so the rest cannot become a line of its own, and
  // the caller's record is changed to match what was written.
  std::snprintf(opts.to_addr, sizeof opts.to_addr, "ops@example.com\nINTERVAL_VALUES= 0 1 0 0 0");
  ASSERT_EQ(save_email_options(&opts), 0);
  EXPECT_STREQ(opts.to_addr, "ops@example.com");
  EXPECT_EQ(test::read_text_file(opts_file()).find("TO= ops@example.com\nFROM= NA\n"), 0u);
  struct stat st{};
  ASSERT_EQ(stat(opts_file().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A null to or subject skips that check, for the cases whose long value is checked on its own
// after the loop.
struct ParseCase {
  const char *name;
  std::string text;
  const char *to;
  const char *subject;
  int numbers[5];
};

TEST(EmailOptsParse, ReadsByPositionAndClampsWhatWouldStormOrStall) {
  // 3000 bytes, well past the 1000-byte field, to show the cut.
  const std::string long_to(3000, 'a');
  // 999 ASCII bytes then a two-byte letter: the cut at 1000 drops the letter whole.
  const std::string utf8_subject = std::string(999, 's') + "\xC3\xA9" + "tail";
  // Lines are taken by position, not by key, so TO and FR still fill the first two fields. An
  // interval index out of range or negative becomes 0, and an hour, minute or second out of range
  // resets all three to 12:00:00. A once-only other than 0 or 1 becomes 1. An unparsable or
  // missing number takes only its own default, as 3x becomes 12 while 15 stays.
  const ParseCase cases[] = {
      {"default file", DEFAULT_FILE, "", "", {1, 0, 12, 0, 0}},
      {"CR LF line ends", "TO= a@b.example\r\nFROM= NA\r\nSMTP= h\r\nSUBJECT= Hi there\r\nINTERVAL_VALUES= 0 2 1 2 3 \r\n",
       "a@b.example", "Hi there", {0, 2, 1, 2, 3}},
      {"short lines give empty values", "TO\nFR\nSMTP=\nSUBJECT=\nINTERVAL_VALUES= 0 1 0 0 0\n", "", "",
       {0, 1, 0, 0, 0}},
      {"a long line is cut, not carried into the next",
       "TO= " + long_to + "\nFROM= f\nSMTP= h\nSUBJECT= ok subject\nINTERVAL_VALUES= 0 3 0 0 0\n",
       nullptr, "ok subject", {0, 3, 0, 0, 0}},
      {"cut on a UTF-8 boundary", "TO= x\nFROM= f\nSMTP= h\nSUBJECT= " + utf8_subject + "\nINTERVAL_VALUES= 1 0 12 0 0\n",
       "x", nullptr, {1, 0, 12, 0, 0}},
      {"interval out of range is disabled", "TO= x\nFROM=\nSMTP=\nSUBJECT=\nINTERVAL_VALUES= 0 99 12 0 0\n", "x", "",
       {0, 0, 12, 0, 0}},
      {"negative interval", "TO= x\nFROM=\nSMTP=\nSUBJECT=\nINTERVAL_VALUES= 1 -3 12 0 0\n", "x", "",
       {1, 0, 12, 0, 0}},
      {"bad time is noon", "TO= x\nFROM=\nSMTP=\nSUBJECT=\nINTERVAL_VALUES= 0 6 25 30 0\n", "x", "", {0, 6, 12, 0, 0}},
      {"bad second is noon", "TO= x\nFROM=\nSMTP=\nSUBJECT=\nINTERVAL_VALUES= 0 6 8 30 60\n", "x", "",
       {0, 6, 12, 0, 0}},
      {"once only other than 0 or 1", "TO= x\nFROM=\nSMTP=\nSUBJECT=\nINTERVAL_VALUES= 7 1 8 0 0\n", "x", "",
       {1, 1, 8, 0, 0}},
      {"unparsable numbers take defaults", "TO= x\nFROM=\nSMTP=\nSUBJECT=\nINTERVAL_VALUES= 0 two 3x 15 zz\n", "x", "",
       {0, 0, 12, 15, 0}},
      {"missing numbers", "TO= x\nFROM=\nSMTP=\nSUBJECT=\nINTERVAL_VALUES= 0 4\n", "x", "", {0, 4, 12, 0, 0}},
      {"huge number", "TO= x\nFROM=\nSMTP=\nSUBJECT=\nINTERVAL_VALUES= 99999999999999999999 2 3 4 5\n", "x", "",
       {1, 2, 3, 4, 5}},
      {"fewer than five lines", "TO= only@x.example\n", "only@x.example", "", {1, 0, 12, 0, 0}},
      {"empty file", "", "", "", {1, 0, 12, 0, 0}},
  };
  for (const ParseCase &c : cases) {
    SCOPED_TRACE(c.name);
    _email_opts opts;
    parse_email_options(c.text.data(), c.text.size(), &opts);
    if (c.to != nullptr) {
      EXPECT_STREQ(opts.to_addr, c.to);
    }
    if (c.subject != nullptr) {
      EXPECT_STREQ(opts.subject, c.subject);
    }
    EXPECT_EQ(opts.once_only, c.numbers[0]);
    EXPECT_EQ(opts.interval_index, c.numbers[1]);
    EXPECT_EQ(opts.daily_hour, c.numbers[2]);
    EXPECT_EQ(opts.daily_min, c.numbers[3]);
    EXPECT_EQ(opts.daily_sec, c.numbers[4]);
  }
  // Checked on its own: the long To value is cut to exactly 1000 bytes.
  _email_opts opts;
  std::string text = "TO= " + long_to + "\n";
  parse_email_options(text.data(), text.size(), &opts);
  EXPECT_EQ(std::string(opts.to_addr), std::string(1000, 'a'));
  text = "TO= x\nFROM= f\nSMTP= h\nSUBJECT= " + utf8_subject + "\n";
  parse_email_options(text.data(), text.size(), &opts);
  // The two-byte letter would cross the 1000 limit, so it is dropped whole and the subject ends
  // after 999 bytes.
  EXPECT_EQ(std::string(opts.subject), std::string(999, 's'));
}

TEST(EmailOptsParse, ACarriageReturnInsideALineStays) {
  // Only the line end is dropped: the sending path refuses the rest.
  const std::string text = "TO= ops@example.com\rRCPT TO:<evil@example.com>\n";
  _email_opts opts;
  parse_email_options(text.data(), text.size(), &opts);
  EXPECT_STREQ(opts.to_addr, "ops@example.com\rRCPT TO:<evil@example.com>");
}

TEST(EmailOptsRecord, ClearCopyCompare) {
  _email_opts a;
  default_email_options(&a);
  std::snprintf(a.to_addr, sizeof a.to_addr, "ops@example.com");
  std::snprintf(a.subject, sizeof a.subject, "subject one");
  _email_opts b;
  std::memset(&b, 'z', sizeof b);
  // After the copy, b equals a whatever b held before. compare gives the same answer either way
  // round and changes neither record.
  copy_email_options(&b, &a);
  EXPECT_EQ(compare_email_options(&a, &b), 1);
  EXPECT_EQ(compare_email_options(&b, &a), 1);

  std::snprintf(b.subject, sizeof b.subject, "subject two");
  EXPECT_EQ(compare_email_options(&a, &b), 0);
  EXPECT_STREQ(a.subject, "subject one");  // neither record changed
  EXPECT_STREQ(b.subject, "subject two");
  copy_email_options(&b, &a);
  b.daily_sec = 1;
  // A difference in one number alone makes compare return 0.
  EXPECT_EQ(compare_email_options(&a, &b), 0);

  // clear empties the texts and zeroes once-only and the hour, unlike default, which sets them to
  // 1 and 12.
  clear_email_options(&b);
  EXPECT_STREQ(b.to_addr, "");
  EXPECT_EQ(b.once_only, 0);
  EXPECT_EQ(b.daily_hour, 0);
}

struct TimeCase {
  const char *text;
  int valid;
  // For valid texts, hour, min and sec hold the 24-hour values that set_new_email_time must store.
  const char *message;  // what the check says
  int hour = 0, min = 0, sec = 0;
};

TEST(EmailTime, ValidationMessagesAndParsing) {
  // Times are h:mm:ssam or hh:mm:ssam with a lowercase am or pm, and 12am gives hour 0 while 1pm
  // gives 13. A valid ten-character text leaves "Length = 10 : " in the message, and a
  // nine-character one leaves it empty. Refused are a second hour digit over 2 after a 1, a minute
  // or second tens digit over 5, a wrong separator, an uppercase suffix, a one-digit hour of 0,
  // and a first digit of 2 or more.
  const TimeCase cases[] = {
      {"12:30:00pm", 1, "Length = 10 : ", 12, 30, 0},
      {"5:32:44am", 1, "", 5, 32, 44},
      {"09:05:00am", 1, "Length = 10 : ", 9, 5, 0},
      {"12:00:00am", 1, "Length = 10 : ", 0, 0, 0},
      {"1:00:00pm", 1, "", 13, 0, 0},
      {"11:59:59pm", 1, "Length = 10 : ", 23, 59, 59},
      {"13:00:00pm", 0, "Length = 10 : 1 at the beginning, invalid second character for hour, 3\n"},
      {"12:60:00am", 0, "Invalid character for high minutes, 6\n"},
      {"12:00:00PM", 0, "Invalid last character, M\n"},
      {"1:2:03am", 0, "Invalid length, 8\n"},
      {"12:00:00xm", 0, "Invalid ap value, x\n"},
      {"12:00:6xam", 0, "Invalid character for low seconds, x\n"},
      {"12:00:70am", 0, "Invalid character for high seconds, 7\n"},
      {"12:00-00am", 0, "Invalid min sec separator, -\n"},
      {"12:0x:00am", 0, "Invalid character for low minutes, x\n"},
      {"12-00:00am", 0, "Invalid hour min separator, -\n"},
      {"0:00:00am", 0, "Invalid single digit hour, 0\n"},
      {"00:00:00am", 0, "Length = 10 : 0 at the beginning, invalid second character for hour, 0\n"},
      {"21:00:00am", 0, "Length = 10 : Invalid first hour digit, 2\n"},
  };
  for (const TimeCase &c : cases) {
    SCOPED_TRACE(c.text);
    // Set beforehand to show that the check replaces the text, even with an empty one.
    std::string said = "left from before";
    EXPECT_EQ(is_valid_time(c.text, said), c.valid);
    EXPECT_EQ(said, c.message);
    if (!c.valid) continue;
    _email_opts opts;
    default_email_options(&opts);
    // set_new_email_time returns the new hour and fills all three time fields.
    EXPECT_EQ(set_new_email_time(c.text, &opts), c.hour);
    EXPECT_EQ(opts.daily_hour, c.hour);
    EXPECT_EQ(opts.daily_min, c.min);
    EXPECT_EQ(opts.daily_sec, c.sec);
  }
}

}  // namespace
}  // namespace kx7
