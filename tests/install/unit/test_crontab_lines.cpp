// Root's crontab text: the installer's line added once and taken out
// again, every other line kept as it was.
#include <gtest/gtest.h>

#include "crontab-lines.h"

namespace kx7::inst {
namespace {

constexpr const char *LINE = "@reboot /usr/local/bin/kx7mon";

TEST(CrontabLines, AddingKeepsEveryLineAndAddsOnce) {
  struct Case {
    const char *table, *after;
  } cases[] = {
      {"", "@reboot /usr/local/bin/kx7mon\n"},
      {"a\n# b\n\nc\n", "a\n# b\n\nc\n@reboot /usr/local/bin/kx7mon\n"},
      {"a", "a\n@reboot /usr/local/bin/kx7mon\n"},  // the missing line end comes first
      {"a\n @reboot /usr/local/bin/kx7mon\t\nb", "a\n @reboot /usr/local/bin/kx7mon\t\nb"},
      {"#@reboot /usr/local/bin/kx7mon\n", "#@reboot /usr/local/bin/kx7mon\n@reboot /usr/local/bin/kx7mon\n"},
      {"@reboot /usr/local/bin/kx7mon --x\n", "@reboot /usr/local/bin/kx7mon --x\n@reboot /usr/local/bin/kx7mon\n"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(crontab_with_line(c.table, LINE), c.after) << c.table;
    EXPECT_TRUE(crontab_has_line(crontab_with_line(c.table, LINE), LINE));
  }
}

TEST(CrontabLines, RemovingTakesOnlyThatLine) {
  EXPECT_EQ(crontab_without_line("a\n@reboot /usr/local/bin/kx7mon\nb\n", LINE), "a\nb\n");
  EXPECT_EQ(crontab_without_line("@reboot /usr/local/bin/kx7mon\n", LINE), "");
  EXPECT_EQ(crontab_without_line("a\n  @reboot /usr/local/bin/kx7mon", LINE), "a\n");
  EXPECT_EQ(crontab_without_line("a\n@reboot /usr/local/bin/kx7monx\nb", LINE), "a\n@reboot /usr/local/bin/kx7monx\nb");
}

}  // namespace
}  // namespace kx7::inst
