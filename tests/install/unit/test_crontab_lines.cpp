// Root's crontab text: the line that starts the installed monitor at boot,
// recognised in every spelling cron runs the same, added once and taken
// out again, every other line kept as it was.
#include <gtest/gtest.h>

#include "crontab-lines.h"

namespace kx7::inst {
namespace {

// A line matches only when its command word is exactly this path, plain or quoted.
constexpr const char *MONITOR = "/usr/local/bin/kx7mon";

// A match is @reboot, then optional NAME=value assignments, then the path, with any arguments or
// trailing comment after it. A leading '#', another schedule, a longer or different path, a
// command in front of the path, or a % before it all fail to match.
TEST(CrontabLines, EverySpellingThatStartsThisMonitorAtBoot) {
  const struct {
    const char *line;
    bool starts;
  } cases[] = {
      {"@reboot /usr/local/bin/kx7mon", true},
      {"  @reboot\t/usr/local/bin/kx7mon  ", true},
      {"@reboot KX7MON_TEXTFILE=/var/lib/prometheus/node-exporter/kx7.prom /usr/local/bin/kx7mon", true},
      {"@reboot A=1 B_2='x y' /usr/local/bin/kx7mon", true},
      {"@reboot /usr/local/bin/kx7mon # the mirror's watch", true},
      {"@reboot /usr/local/bin/kx7mon --x", true},
      {"@reboot '/usr/local/bin/kx7mon'", true},
      {"@reboot \"/usr/local/bin/kx7mon\"", true},
      {"#@reboot /usr/local/bin/kx7mon", false},
      {"# @reboot /usr/local/bin/kx7mon", false},
      {"@daily /usr/local/bin/kx7mon", false},
      {"@reboot /usr/local/bin/kx7monx", false},
      {"@reboot /opt/kx7mon", false},
      {"@reboot echo /usr/local/bin/kx7mon", false},
      {"@reboot 1=2 /usr/local/bin/kx7mon", false},  // not an assignment: "1=2" is the command
      {"@reboot", false},
      {"@reboot %/usr/local/bin/kx7mon", false},  // cron gives what follows % as input
      {"", false},
  };
  for (const auto &c : cases) EXPECT_EQ(starts_at_boot(c.line, MONITOR), c.starts) << c.line;
}

TEST(CrontabLines, AddingKeepsEveryLineAndAddsOnce) {
  const struct {
    const char *table, *after;
  } cases[] = {
      {"", "@reboot /usr/local/bin/kx7mon\n"},
      {"a\n# b\n\nc\n", "a\n# b\n\nc\n@reboot /usr/local/bin/kx7mon\n"},
      {"a", "a\n@reboot /usr/local/bin/kx7mon\n"},  // the missing line end comes first
      {"a\n @reboot /usr/local/bin/kx7mon\t\nb", "a\n @reboot /usr/local/bin/kx7mon\t\nb"},
      {"#@reboot /usr/local/bin/kx7mon\n", "#@reboot /usr/local/bin/kx7mon\n@reboot /usr/local/bin/kx7mon\n"},
      {"@reboot KX7MON_TEXTFILE=/x.prom /usr/local/bin/kx7mon\n", "@reboot KX7MON_TEXTFILE=/x.prom /usr/local/bin/kx7mon\n"},
  };
  // Each result is also fed back to crontab_has_line. A table that already starts the monitor, in
  // any spelling, comes back unchanged.
  for (const auto &c : cases) {
    EXPECT_EQ(crontab_with_line(c.table, MONITOR), c.after) << c.table;
    EXPECT_TRUE(crontab_has_line(crontab_with_line(c.table, MONITOR), MONITOR));
  }
}

TEST(CrontabLines, RemovingTakesEveryLineThatStartsItAndNothingElse) {
  EXPECT_EQ(crontab_without_line("a\n@reboot /usr/local/bin/kx7mon\nb\n", MONITOR), "a\nb\n");
  EXPECT_EQ(crontab_without_line("@reboot /usr/local/bin/kx7mon\n", MONITOR), "");
  // A match on a last line with no newline is removed, and the line before it keeps its own
  // newline.
  EXPECT_EQ(crontab_without_line("a\n  @reboot /usr/local/bin/kx7mon", MONITOR), "a\n");
  EXPECT_EQ(crontab_without_line("@reboot X=1 /usr/local/bin/kx7mon # two\n@reboot /usr/local/bin/kx7mon\nb\n", MONITOR),
            "b\n");
  // A longer name is not a match, and the missing final newline is left as it was.
  EXPECT_EQ(crontab_without_line("a\n@reboot /usr/local/bin/kx7monx\nb", MONITOR), "a\n@reboot /usr/local/bin/kx7monx\nb");
}

TEST(CrontabLines, APathWithBlanksOrShellCharactersIsQuotedAndStillRecognised) {
  // The four paths need quoting because of a blank, a quote, a % and a command substitution. Each
  // must come out single-quoted, and reading the quoting back must give the same path.
  for (const std::string path : {"/opt/my links/kx7mon", "/opt/it's/kx7mon", "/opt/50%/kx7mon", "/opt/$(x)/kx7mon"}) {
    const std::string line = cron_line(path);
    EXPECT_EQ(line.rfind("@reboot '", 0), 0u) << line;
    EXPECT_TRUE(starts_at_boot(line, path)) << line;
    EXPECT_FALSE(starts_at_boot(line, MONITOR)) << line;
  }
  // A path with none of those characters is written bare.
  EXPECT_EQ(cron_line(MONITOR), "@reboot /usr/local/bin/kx7mon");
}

}  // namespace
}  // namespace kx7::inst
