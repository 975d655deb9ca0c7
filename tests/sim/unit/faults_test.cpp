// Injected answer faults: counting, limiting to one command, transports.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "in_process_unit.h"

namespace kx7::test {
namespace {

// Read command code, used for plain requests.
constexpr uint8_t READ = 4;

// The outcome recorded for each received buffer, in arrival order.
std::vector<std::string> outcomes(InProcessUnit &u) {
  std::vector<std::string> out;
  for (const auto &r : u.state.received.entries()) out.push_back(r.outcome);
  return out;
}

// "refuse 9 2" refuses two commands and the third is done. noanswer without a count acts once. A
// count of 0 lasts until fault clear.
TEST(SimFaults, CountedFaultsRunOutAndZeroMeansUntilCleared) {
  InProcessUnit u;
  u.ctl("fault refuse 9 2");
  for (int i = 0; i < 3; ++i) u.send(READ, 0);
  u.ctl("fault noanswer");  // N left out: one
  for (int i = 0; i < 2; ++i) u.send(READ, 0);
  u.ctl("fault echo 0");
  for (int i = 0; i < 3; ++i) u.send(READ, 0);
  u.ctl("fault clear");
  u.send(READ, 0);
  EXPECT_EQ(outcomes(u), (std::vector<std::string>{"refused-9", "refused-9", "done", "noanswer", "done",
                                                   "badecho", "badecho", "badecho", "done"}));
}

TEST(SimFaults, NewCountedFaultReplacesTheOld) {
  InProcessUnit u;
  u.ctl("fault refuse 9 5 only 4");
  // The second fault replaces the first along with its only-filter. Command 8 is then unanswered,
  // shown by 0xFF at byte 20, and the next command is answered.
  u.ctl("fault noanswer 1");
  EXPECT_EQ(u.send(8, 1)[20], 0xFF) << "the new one, and its filter is gone";
  EXPECT_EQ(u.send(READ, 0)[20], 0);
  // After its single use, the answer fault shows none.
  EXPECT_EQ(u.ctl("fault status"),
            "answer none\nslow 0\nunplugged 0\nflash_refuse none\nflash_mismatch none");
}

// One filter case: the only-arguments, the command, sub-command and byte 24 sent, and whether the
// fault should hit.
struct OnlyCase {
  const char *name;
  const char *filter;
  uint8_t cmd, sub, b24;
  bool hit;
};

void PrintTo(const OnlyCase &c, std::ostream *os) { *os << c.name; }

class SimFaultOnly : public ::testing::TestWithParam<OnlyCase> {};

// A miss leaves the count at one, so the status still names the fault. A hit uses the count up,
// and the status shows none.
TEST_P(SimFaultOnly, LimitsTheFaultAndItsCount) {
  const OnlyCase &p = GetParam();
  InProcessUnit u;
  u.ctl(std::string("fault refuse 5 1 ") + p.filter);
  RawBuffer cmd = make_command(p.cmd, p.sub);
  cmd[24] = p.b24;
  EXPECT_EQ(u.send(cmd)[20], p.hit ? 5 : 0);
  EXPECT_EQ(value_of(u.ctl("fault status"), "answer").rfind("none", 0) == 0, p.hit) << "counted down only on a hit";
}

INSTANTIATE_TEST_SUITE_P(
    Filters, SimFaultOnly,
    ::testing::Values(OnlyCase{"NoFilter", "", 8, 1, 0, true}, OnlyCase{"Command", "only 4", 4, 2, 0, true},
                      OnlyCase{"OtherCommand", "only 4", 8, 2, 0, false},
                      OnlyCase{"SubCommand", "only 4 3", 4, 3, 6, true},
                      OnlyCase{"OtherSubCommand", "only 4 3", 4, 2, 0, false},
                      OnlyCase{"Block", "only 4 3 6", 4, 3, 6, true},
                      OnlyCase{"OtherBlock", "only 4 3 6", 4, 3, 5, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SimFaults, SerialOnlyFaultsWaitForTheLine) {
  InProcessUnit u;
  // short and long act only on serial exchanges. A file exchange gets the full 1024 bytes and
  // leaves the count. The next serial answer is cut to 100, and later ones return to the requested
  // 768.
  u.ctl("fault short 100 1");
  const RawBuffer cmd = make_command(READ, 2);
  sim::Answer a = u.exchange(cmd);
  EXPECT_EQ(a.length, 1024u) << "the file does not use it up";
  a = u.exchange(cmd, sim::Transport::SERIAL, 256, 768);
  EXPECT_EQ(a.length, 100u);
  a = u.exchange(cmd, sim::Transport::SERIAL, 256, 768);
  EXPECT_EQ(a.length, 768u);
  // long with count 0 lasts, sending 1100 bytes where 768 were asked for.
  u.ctl("fault long 1100 0");
  EXPECT_EQ(u.exchange(cmd, sim::Transport::SERIAL, 256, 768).length, 1100u);
  EXPECT_EQ(outcomes(u), (std::vector<std::string>{"done", "short", "done", "long"}));
}

TEST(SimFaults, UnpluggedAndSlowUnits) {
  InProcessUnit u;
  const RawBuffer cmd = make_command(READ, 0);
  // slow delays answers without changing them. unplug silences exchanges and logs "unplugged"
  // until plug. clear drops the delay.
  u.ctl("fault slow 250");
  sim::Answer a = u.exchange(cmd);
  EXPECT_EQ(a.delay_ms, 250u);
  EXPECT_EQ(a.bytes[20], 0);
  u.ctl("fault unplug");
  a = u.exchange(cmd, sim::Transport::SERIAL, 256, 768);
  EXPECT_TRUE(a.silent);
  u.ctl("fault plug");
  EXPECT_FALSE(u.exchange(cmd).silent);
  u.ctl("fault clear");
  EXPECT_EQ(u.exchange(cmd).delay_ms, 0u);
  EXPECT_EQ(outcomes(u), (std::vector<std::string>{"done", "unplugged", "done", "done"}));
}

TEST(SimFaults, BadRequestsAreRefused) {
  InProcessUnit u;
  // Every malformed fault request is refused and leaves no answer fault set.
  for (const char *bad : {"fault", "fault bogus", "fault refuse", "fault refuse 0", "fault refuse 255",
                          "fault refuse 5 1 2", "fault noanswer x", "fault echo 1 only", "fault echo only 1 2 3 4",
                          "fault echo only 256", "fault short", "fault long 9000", "fault slow",
                          "fault slow 600001", "fault unplug now", "fault status 1"})
    EXPECT_TRUE(u.ctl_refused(bad)) << bad;
  EXPECT_EQ(value_of(u.ctl("fault status"), "answer"), "none");
}

}  // namespace
}  // namespace kx7::test
