// The copy flow against a scripted unit: each read answers with the next
// decoded state of a script (or not at all), each command with the next
// result, so the start and the follower are seen deciding from states alone.
#include "unit/copy-flow.h"

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "copy_script.h"
#include "home.h"
#include "link/field-map.h"

namespace kx7 {
namespace {

using test::NO_ANSWER;
using test::ScriptedUnit;
using test::TempHome;
using test::ended;
using test::failed;
using test::idle;
using test::pending;
using test::running;

// Each start() call runs start_copy on the scripted unit; every percent the caution asks about
// goes into asked, and before receives the state read before starting.
class CopyStart : public ::testing::Test {
 protected:
  copy_start start(std::optional<bool> answer = std::nullopt) {
    copy_start_callbacks cb;
    // The caution fails the test when no answer was scripted, and then answers no.
    cb.confirm_partial = [this, answer](int percent) {
      asked.push_back(percent);
      EXPECT_TRUE(answer.has_value()) << "a caution nobody expected";
      return answer.value_or(false);
    };
    return start_copy(unit, "Test", cb, &before);
  }
  // Log lines carry the name given to start_copy as their prefix.
  bool logged(const std::string &text) { return home.app_log().find("Test: " + text) != std::string::npos; }

  TempHome home;
  ScriptedUnit unit;
  unit_state before;
  std::vector<int> asked;
};

TEST_F(CopyStart, StartsAndLogsTheDirection) {
  unit_state s = idle();
  s.source_channel = 2;
  s.target_channel = 1;
  unit.reads = {s};
  unit.results = {0};
  EXPECT_EQ(start(), copy_start::started);
  EXPECT_EQ(unit.sent, std::vector<int>{RBLD_START});
  // with_config records, per read, whether the config buffer was read too; the start's single read
  // includes it.
  EXPECT_EQ(unit.with_config, std::vector<bool>{true});
  EXPECT_TRUE(asked.empty());
  // The direction in the log is taken from the source and target channels of the state read.
  EXPECT_TRUE(logged("Started Mirror Copy from Ch 2 to Ch 1"));
  // before holds the state read before the start.
  EXPECT_EQ(before.source_channel, 2);
}

TEST_F(CopyStart, PartialFullCopyAsksFirst) {
  struct Case {
    const char *name;
    bool full;
    int percent;
    std::optional<bool> answer;
    copy_start expected;
  };
  const Case cases[] = {
      {"declined", true, 60, false, copy_start::declined},
      {"agreed", true, 60, true, copy_start::started},
      {"one percent short", true, 99, true, copy_start::started},
      {"block copy never asks", false, 60, std::nullopt, copy_start::started},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own home, so the log checks see only that case's lines.
    TempHome own_home;
    ScriptedUnit fresh;
    unit = fresh;
    asked.clear();
    unit_state s = idle();
    s.full_copy = c.full;
    s.copy_setting_percent = c.percent;
    unit.reads = {s};
    // A command result is scripted only when a start command is expected to be sent.
    if (c.expected == copy_start::started) unit.results = {0};
    EXPECT_EQ(start(c.answer), c.expected);
    // Only the full-copy cases script an answer, so asked holds the percent exactly for them.
    EXPECT_EQ(asked, c.answer ? std::vector<int>{c.percent} : std::vector<int>{});
    EXPECT_EQ(unit.sent.empty(), c.expected == copy_start::declined) << "nothing sent when declined";
    const std::string log = own_home.app_log();
    // The agreement is logged only when the answer was yes.
    EXPECT_EQ(log.find("User agreed to copy less than 100%.") != std::string::npos, c.answer.value_or(false));
    EXPECT_EQ(log.find("Started Mirror Copy") != std::string::npos, c.expected == copy_start::started);
  }
}

// A start the unit never answered counts only when a read shows the copy.
TEST_F(CopyStart, UnansweredStartCountsWhenTheUnitShowsTheCopy) {
  struct Case {
    const char *name;
    std::optional<unit_state> after;
    copy_start expected;
  };
  const Case cases[] = {
      {"seen running", running(0, 100), copy_start::started},
      {"seen pending", pending(), copy_start::started},
      {"seen idle", idle(), copy_start::not_started},
      {"re-read unanswered", NO_ANSWER, copy_start::not_started},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    unit = ScriptedUnit{};
    // The first read shows idle; the start is then answered with KX7_BUSY, and the second read
    // decides.
    unit.reads = {idle(), c.after};
    unit.results = {KX7_BUSY};
    EXPECT_EQ(start(), c.expected);
    // The re-read after an unanswered start reads the array only.
    EXPECT_EQ(unit.with_config, (std::vector<bool>{true, false}));
  }
}

TEST_F(CopyStart, RefusedOrUnreadableStartsNothing) {
  unit.reads = {idle()};
  // A result of -1 is a refusal: no start counted and nothing logged.
  unit.results = {-1};
  EXPECT_EQ(start(), copy_start::not_started);
  EXPECT_FALSE(logged("Started Mirror Copy"));
  unit = ScriptedUnit{};
  // When even the first read goes unanswered, no command is sent.
  unit.reads = {NO_ANSWER};
  EXPECT_EQ(start(), copy_start::unreadable);
  EXPECT_TRUE(unit.sent.empty());
}

TEST_F(CopyStart, ARunningCopyIsTakenWithoutAStart) {
  unit_state s = running(10, 100);
  // Even at 50%, a copy already running raises no caution and sends no start.
  s.copy_setting_percent = 50;  // no caution for a copy already running
  unit.reads = {s};
  EXPECT_EQ(start(), copy_start::started);
  EXPECT_TRUE(unit.sent.empty());
  // The log line is still written, with channels 1 to 2 from the running state.
  EXPECT_TRUE(logged("Started Mirror Copy from Ch 1 to Ch 2"));
}

// The follower: progress from where following began, then each end, with
// whether it is the last image.
TEST(CopyFollower, ProgressFromTheBaselineThenTheEnd) {
  ScriptedUnit unit;
  // Script: a running state, a poll with no answer, a later running state, then the end.
  unit.reads = {running(1000, 4000), NO_ANSWER, running(2000, 4000), ended(astat::REBUILD_COMPLETED, true)};
  copy_follower follower(unit);
  // The poll argument is the time in seconds; at 1000 of 4000 sectors this first poll only sets
  // the baseline.
  copy_poll p = follower.poll(100);
  EXPECT_EQ(p.kind, copy_poll::running);
  EXPECT_TRUE(p.left.calculating) << "the first poll is the baseline";
  EXPECT_EQ(follower.poll(2000).kind, copy_poll::unanswered) << "no answer is no end";
  p = follower.poll(100 + 3600);
  ASSERT_EQ(p.kind, copy_poll::running);
  // 1000 sectors in 3600 s since the baseline, and 2000 left, gives 2 × 3600 s; 2000 of 4000 is
  // 50%.
  EXPECT_EQ(p.left.remaining, 2 * 3600);
  EXPECT_EQ(p.state.copy_percent, 50);
  p = follower.poll(100 + 3700);
  EXPECT_EQ(p.kind, copy_poll::ended);
  EXPECT_EQ(p.end, copy_end::completed);
  EXPECT_TRUE(p.records_last_image);
  // Four polls took four reads, each of the array only.
  EXPECT_EQ(unit.with_config, std::vector<bool>(4, false)) << "one array read per poll";
}

struct EndCase {
  const char *name;
  // Any other value is the scripted answer to a stop asked before the end poll.
  int stop_result;  // what the unit answered the stop; 1: no stop asked
  unit_state end;
  copy_end expected;
  bool records;
};

class CopyEnds : public ::testing::TestWithParam<EndCase> {};

TEST_P(CopyEnds, JudgedByHowTheCopyEnded) {
  const EndCase &c = GetParam();
  ScriptedUnit unit;
  unit.reads = {running(10, 100), c.end};
  copy_follower follower(unit);
  ASSERT_EQ(follower.poll(1).kind, copy_poll::running);
  // The stop is asked between the running poll and the end poll, so its answer is in hand when the
  // end is judged.
  if (c.stop_result != 1) {
    unit.results = {c.stop_result};
    EXPECT_EQ(follower.stop(), c.stop_result);
    EXPECT_EQ(unit.sent, std::vector<int>{RBLD_STOP});
  }
  const copy_poll p = follower.poll(2);
  EXPECT_EQ(p.kind, copy_poll::ended);
  EXPECT_EQ(p.end, c.expected);
  EXPECT_EQ(p.records_last_image, c.records);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CopyEnds,
    ::testing::Values(EndCase{"completed", 1, ended(astat::REBUILD_COMPLETED, true), copy_end::completed, true},
                      EndCase{"completed_idle", 1, ended(astat::IDLE, true), copy_end::completed, true},
                      EndCase{"not_identical", 1, ended(astat::IDLE, false), copy_end::ended_silently, false},
                      EndCase{"stopped", 0, ended(astat::IDLE, false), copy_end::stopped_by_user, false},
                      EndCase{"stop_unanswered", KX7_BUSY, ended(astat::IDLE, false), copy_end::stopped_by_user,
                              false},
                      EndCase{"stop_taken_at_the_end", 0, ended(astat::IDLE, true), copy_end::stopped_by_user,
                              false},
                      EndCase{"stop_refused_then_completed", -1, ended(astat::REBUILD_COMPLETED, true),
                              copy_end::completed, true},
                      EndCase{"paused", 1, ended(9, false), copy_end::other_status, false},
                      EndCase{"channel_2_failed", 0, failed(2), copy_end::ch2_failed, false},
                      EndCase{"channel_1_failed", 1, failed(1), copy_end::ch1_failed, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(CopyFollower, RestartForgetsTheStopAndTheBaseline) {
  ScriptedUnit unit;
  unit.results = {0};
  // After the restart, a count of 0 becomes a fresh baseline, and an identical idle end counts as
  // completed rather than stopped.
  unit.reads = {running(500, 1000), running(0, 1000), ended(astat::IDLE, true)};
  copy_follower follower(unit);
  follower.poll(1);
  follower.stop();
  EXPECT_TRUE(follower.stop_counted());
  // restart clears the counted stop and the baseline.
  follower.restart();
  EXPECT_FALSE(follower.stop_counted());
  EXPECT_TRUE(follower.poll(5).left.calculating);
  EXPECT_EQ(follower.poll(6).end, copy_end::completed);
}

TEST(CopyFollower, PauseIsNoStop) {
  ScriptedUnit unit;
  unit.results = {0};
  unit.reads = {ended(astat::IDLE, true)};
  copy_follower follower(unit);
  EXPECT_EQ(follower.pause(), 0);
  // The pause sends its own command and is not counted as a stop, so the idle identical end is
  // judged completed.
  EXPECT_EQ(unit.sent, std::vector<int>{RBLD_PAUSE});
  EXPECT_EQ(follower.poll(1).end, copy_end::completed);
}

}  // namespace
}  // namespace kx7
