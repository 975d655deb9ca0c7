// The metrics text from a decoded state written out by hand, and the file
// it goes to: only a regular file (or nothing) at KX7MON_TEXTFILE is
// replaced, and the last check's time is kept while the unit is away.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "home.h"
#include "metrics.h"
#include "scoped.h"
#include "text.h"
#include "unit_states.h"

namespace kx7::mon {
namespace {

using test::count_of;
using test::healthy_unit;
using test::not_identical;
using test::read_text_file;
using test::ScopedEnv;
using test::TempHome;
using test::with_channel;
using test::write_text_file;

// Sample lines (name with labels -> value), and the families with a TYPE.
struct parsed {
  // Each sample maps the text before its last space, the name with its labels, to the value after
  // it. typed holds the family names from "# TYPE" lines.
  std::map<std::string, std::string> samples;
  std::set<std::string> typed;
};

parsed parse(const std::string &text) {
  parsed out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    // A test against position 0 only, so this is a starts-with test. The family name runs from
    // just after "# TYPE " (7 characters) to the next space.
    if (line.rfind("# TYPE ", 0) == 0) {
      out.typed.insert(line.substr(7, line.find(' ', 7) - 7));
    } else if (!line.empty() && line[0] != '#') {
      // The last space is used because label values may themselves hold spaces, as the product
      // "KX7 ?" does below.
      const size_t blank = line.rfind(' ');
      out.samples[line.substr(0, blank)] = line.substr(blank + 1);
    }
  }
  return out;
}

// A sample's family is its name without the label block.
std::string family_of(const std::string &sample) { return sample.substr(0, sample.find('{')); }

TEST(MetricsText, FromALiteralState) {
  unit_state s = healthy_unit();
  s.channels[1].error_count = 3;
  metrics_view view;
  view.unit = &s;
  view.last_image_time = 1700000000;
  view.last_check_time = 1700000123;
  view.mails_sent = 2;
  // The view points at the unit state and carries the monitor's own times and mail count.
  const parsed p = parse(metrics_text(view));
  const std::map<std::string, std::string> expected = {
      {"kx7_unit_up", "1"},
      {"kx7_unit_info{serial=\"00A7C31E5B90D2F4\",firmware=\"1.10.2\",product=\"KX7-R1\"}", "1"},
      {"kx7_mirror_intact", "1"},
      {"kx7_copy_in_progress", "0"},
      {"kx7_copy_percent", "0"},
      {"kx7_copy_paused", "0"},
      {"kx7_channel_present{channel=\"1\"}", "1"},
      {"kx7_channel_present{channel=\"2\"}", "1"},
      {"kx7_channel_error_count{channel=\"1\"}", "0"},
      {"kx7_channel_error_count{channel=\"2\"}", "3"},
      {"kx7_last_image_backup_timestamp_seconds", "1700000000"},
      {"kx7_last_check_timestamp_seconds", "1700000123"},
      {"kx7_alert_mails_sent_total", "2"},
  };
  // Comparing the whole map means the text holds no sample beyond these.
  EXPECT_EQ(p.samples, expected);
  // Every sample's family has exactly one TYPE line.
  for (const auto &[sample, value] : p.samples) EXPECT_EQ(p.typed.count(family_of(sample)), 1u) << sample;
}

// A failed channel 2 clears kx7_mirror_intact even though the mirror's bytes are identical. The
// copy percent is non-zero only while a copy runs.
TEST(MetricsText, WhatEachStateSays) {
  unit_state paused = not_identical(healthy_unit());
  paused.copy_paused = true;
  unit_state running = not_identical(healthy_unit());
  running.copy_running = true;
  running.copy_percent = 45;
  const struct {
    const char *name;
    unit_state state;
    const char *intact, *in_progress, *percent, *paused, *ch2;
  } cases[] = {
      {"healthy", healthy_unit(), "1", "0", "0", "0", "1"},
      {"drive 2 failed, mirror bytes identical", with_channel(healthy_unit(), 2, channel_state::failed), "0", "0",
       "0", "0", "0"},
      {"copy running", running, "0", "1", "45", "0", "1"},
      {"copy paused", paused, "0", "0", "0", "1", "1"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    metrics_view view;
    view.unit = &c.state;
    const parsed p = parse(metrics_text(view));
    EXPECT_EQ(p.samples.at("kx7_mirror_intact"), c.intact);
    EXPECT_EQ(p.samples.at("kx7_copy_in_progress"), c.in_progress);
    EXPECT_EQ(p.samples.at("kx7_copy_percent"), c.percent);
    EXPECT_EQ(p.samples.at("kx7_copy_paused"), c.paused);
    EXPECT_EQ(p.samples.at("kx7_channel_present{channel=\"2\"}"), c.ch2);
  }
}

TEST(MetricsText, UnitTextCannotBreakTheFormat) {
  unit_state s = healthy_unit();
  // The serial holds a quote, a backslash, a line end and a lone UTF-8 lead byte; the product
  // holds a DEL.
  s.serial = "A\"B\\C\nD\xc3";  // a quote, a backslash, a line end, half a UTF-8 sequence
  s.product = "KX7 \x7f";
  metrics_view view;
  view.unit = &s;
  const std::string text = metrics_text(view);
  // A quote and a backslash are escaped with a backslash, while the line end, the stray byte and
  // DEL each become '?'.
  EXPECT_NE(text.find("kx7_unit_info{serial=\"A\\\"B\\\\C?D?\",firmware=\"1.10.2\",product=\"KX7 ?\"} 1\n"),
            std::string::npos)
      << text;
  // Every byte of the output is printable ASCII or a line end.
  for (const unsigned char c : text) EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7f)) << int(c);
}

// With no unit, only these four samples remain. Anything not set in the view reads as 0.
TEST(MetricsText, WithoutTheUnitOnlyTheMonitorsOwn) {
  metrics_view view;
  view.last_check_time = 1700000123;
  const parsed p = parse(metrics_text(view));
  const std::map<std::string, std::string> expected = {
      {"kx7_unit_up", "0"},
      {"kx7_last_image_backup_timestamp_seconds", "0"},
      {"kx7_last_check_timestamp_seconds", "1700000123"},
      {"kx7_alert_mails_sent_total", "0"},
  };
  EXPECT_EQ(p.samples, expected);
}

class MetricsFile : public ::testing::Test {
 protected:
  // Each test gets an empty "textfile" directory. A failed mkdir stops the test before it runs.
  void SetUp() override { ASSERT_EQ(mkdir((home_.scratch() + "/textfile").c_str(), 0755), 0); }

  TempHome home_;
  std::string path_ = home_.scratch() + "/textfile/kx7.prom";
};

// write_unit_down_metrics stamps the current time, so the value must fall between the clock
// readings taken around the call.
TEST_F(MetricsFile, ALastCheckWithoutAnAnswerStillCounts) {
  ScopedEnv on("KX7MON_TEXTFILE", path_.c_str());
  const time_t before = time(nullptr);
  write_unit_down_metrics();
  const parsed p = parse(read_text_file(path_));
  EXPECT_EQ(p.samples.at("kx7_unit_up"), "0");
  const long checked = std::stol(p.samples.at("kx7_last_check_timestamp_seconds"));
  EXPECT_GE(checked, before);
  EXPECT_LE(checked, time(nullptr));
  struct stat st{};
  ASSERT_EQ(stat(path_.c_str(), &st), 0);
  // The file it writes has mode 0644.
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST_F(MetricsFile, OnlyARegularFileOrNothingIsReplaced) {
  const std::string dir = home_.scratch() + "/textfile";
  const std::string target = dir + "/target";
  write_text_file(target, "not metrics\n");
  const struct {
    const char *name;
    const char *kind;
    // make puts a non-regular file at the name; only the symbolic-link case uses the target.
    int (*make)(const std::string &path, const std::string &target);
    mode_t type;
  } cases[] = {
      {"fifo", "a FIFO", [](const std::string &p, const std::string &) { return mkfifo(p.c_str(), 0644); }, S_IFIFO},
      {"directory", "a directory", [](const std::string &p, const std::string &) { return mkdir(p.c_str(), 0755); },
       S_IFDIR},
      {"link", "a symbolic link",
       [](const std::string &p, const std::string &t) { return symlink(t.c_str(), p.c_str()); }, S_IFLNK},
      {"null", "a character device",
       [](const std::string &p, const std::string &) { return mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 3)); },
       S_IFCHR},
  };
  unit_state s = healthy_unit();
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir + "/" + c.name + ".prom";
    if (c.make(path, target) != 0) {
      if (errno == EPERM) continue;  // a device node needs root; the rest are covered without
      FAIL() << "cannot make " << path;
    }
    ScopedEnv on("KX7MON_TEXTFILE", path.c_str());
    // Six writes of both kinds leave the name as it was: lstat sees the same file type, and the
    // device number is unchanged.
    for (int i = 0; i < 3; ++i) {
      write_check_metrics(s);
      write_unit_down_metrics();
    }
    struct stat st{};
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & S_IFMT, c.type);
    if (c.type == S_IFCHR) {
      EXPECT_EQ(st.st_rdev, makedev(1, 3));
    }
    const std::string said =
        "KX7 Monitor: the metrics file " + path + " is " + c.kind + ", not a regular file: it is left alone";
    // Six refused writes give a single log line.
    EXPECT_EQ(count_of(home_.app_log(), said), 1) << home_.app_log();
    // Cleared away, the name gets the file; set again, it is named again.
    if (c.type == S_IFDIR) {
      rmdir(path.c_str());
    } else {
      unlink(path.c_str());
    }
    write_check_metrics(s);
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(parse(read_text_file(path)).samples.at("kx7_unit_up"), "1");
    unlink(path.c_str());
    ASSERT_EQ(c.make(path, target), 0);
    write_check_metrics(s);
    EXPECT_EQ(count_of(home_.app_log(), said), 2);
  }
  // The link's target is never written to.
  EXPECT_EQ(read_text_file(target), "not metrics\n");  // never written through the link
}

// A regular file already at the name is replaced in full: the text starts with the first HELP
// line, the old line is gone, and nothing is logged.
TEST_F(MetricsFile, ARegularFileIsReplacedWhole) {
  write_text_file(path_, "old\n");
  ScopedEnv on("KX7MON_TEXTFILE", path_.c_str());
  const unit_state s = healthy_unit();
  write_check_metrics(s);
  const std::string text = read_text_file(path_);
  EXPECT_EQ(text.rfind("# HELP kx7_unit_up ", 0), 0u) << text;
  EXPECT_EQ(parse(text).samples.at("kx7_unit_info{serial=\"00A7C31E5B90D2F4\",firmware=\"1.10.2\",product=\"KX7-R1\"}"),
            "1");
  EXPECT_EQ(home_.app_log(), "");
}

}  // namespace
}  // namespace kx7::mon
