// Every LED follows from the unit's state through one rule, whatever
// changed the state: a control request, a command or the copy's progress.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "in_process_unit.h"
#include "leds.h"

namespace kx7::test {
namespace {

// Offsets in the read reply: the array data starts at byte 256, the status LED byte sits 32 into
// it, and each channel LED byte sits 104 into that channel's block at 64 or 176.
constexpr int STATUS_LED = 256 + 32, CH1_LED = 256 + 64 + 104, CH2_LED = 256 + 176 + 104;
constexpr uint8_t OFF = 0, GREEN = 1, GREEN_BLINK = 2, RED = 0x10, ORANGE = 0x11, RED_BLINK = 0x20,
                  ORANGE_BLINK = 0x33;

// Defaulted equality lets EXPECT_EQ compare all three bytes, and the operator<< below prints them
// in hex when a case fails.
struct Shown {
  uint8_t status, ch1, ch2;
  bool operator==(const Shown &) const = default;
};

std::ostream &operator<<(std::ostream &os, const Shown &s) {
  return os << std::hex << "status 0x" << int(s.status) << " ch1 0x" << int(s.ch1) << " ch2 0x" << int(s.ch2);
}

// Goes through a real read command (4, sub 2), so the bytes checked are those the host would see
// in the reply.
Shown shown(InProcessUnit &u) {
  const RawBuffer a = u.read_array();
  return {a[STATUS_LED], a[CH1_LED], a[CH2_LED]};
}

struct LedCase {
  const char *name;
  std::vector<const char *> setup;
  Shown expected;
};

void PrintTo(const LedCase &c, std::ostream *os) { *os << c.name; }

class SimLeds : public ::testing::TestWithParam<LedCase> {};

// Every setup request goes through ctl, so an ERR reply throws and fails the case instead of being
// ignored.
TEST_P(SimLeds, FollowTheState) {
  InProcessUnit u;
  u.ctl("copy rate 0");
  for (const char *request : GetParam().setup) u.ctl(request);
  EXPECT_EQ(shown(u), GetParam().expected);
}

// The name field becomes the test name, so names must be unique and use only valid test-name
// characters.
INSTANTIATE_TEST_SUITE_P(
    States, SimLeds,
    ::testing::Values(
        LedCase{"IdleMirror", {}, {GREEN, GREEN, GREEN}},
        LedCase{"CopyRunning", {"copy start"}, {GREEN_BLINK, GREEN, ORANGE_BLINK}},
        LedCase{"CopyFromChannelTwo", {"field active_channel 1", "copy start"}, {GREEN_BLINK, ORANGE_BLINK, GREEN}},
        LedCase{"CopyPaused", {"copy start", "copy pause"}, {ORANGE, GREEN, ORANGE}},
        LedCase{"CopyPending", {"copy pending"}, {ORANGE_BLINK, GREEN, ORANGE}},
        LedCase{"CopyCompleted", {"copy start", "copy complete"}, {GREEN, GREEN, GREEN}},
        LedCase{"CopyStopped", {"copy start", "copy stop"}, {ORANGE, GREEN, ORANGE}},
        LedCase{"NotInMirrorMode", {"field mirror_mode 0"}, {ORANGE, GREEN, GREEN}},
        LedCase{"DriveFailed", {"drive 2 failed"}, {RED_BLINK, GREEN, RED}},
        LedCase{"DriveAbsent", {"drive 2 absent"}, {ORANGE, GREEN, OFF}},
        LedCase{"SourceFailedDuringCopy", {"copy start", "copy fail 1 0 failed"}, {RED_BLINK, RED, ORANGE}},
        LedCase{"TargetLostDuringCopy", {"copy start", "copy fail 2 2 absent"}, {RED, GREEN, OFF}},
        LedCase{"DriveBackAfterFailure", {"drive 2 failed", "drive 2 ok"}, {GREEN, GREEN, GREEN}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SimLedsChange, CommandsAndTheCopysProgressMoveThem) {
  InProcessUnit u;
  ASSERT_EQ(u.status_of(11, 2), 0);  // start
  u.ctl("copy set 0 1000");
  u.ctl("copy rate 1000");
  EXPECT_EQ(shown(u), (Shown{GREEN_BLINK, GREEN, ORANGE_BLINK}));
  ASSERT_EQ(u.status_of(11, 254), 0);  // pause
  EXPECT_EQ(shown(u), (Shown{ORANGE, GREEN, ORANGE}));
  ASSERT_EQ(u.status_of(11, 2), 0);  // resume
  // copy set 0 1000 left 1000 sectors to copy at 1000 sectors a second, so the copy ends after one
  // second, well within the 60.
  u.advance_ms(60000);              // the copy ends by itself
  EXPECT_EQ(shown(u), (Shown{GREEN, GREEN, GREEN}));
}

// A drive reported ok while a copy runs must not clear the copy's look: the target keeps
// ORANGE_BLINK.
TEST(SimLedsChange, DriveOkDuringACopyKeepsTheTargetBlinking) {
  InProcessUnit u;
  u.ctl("copy rate 0");
  u.ctl("copy start");
  u.ctl("drive 2 ok");
  u.ctl("drive 1 ok");
  EXPECT_EQ(shown(u), (Shown{GREEN_BLINK, GREEN, ORANGE_BLINK}));
}

TEST(SimLedsChange, ByteSetByHandStaysUntilTheStateChanges) {
  InProcessUnit u;
  u.ctl("copy rate 0");
  // 0x20 gives channel 1 RED_BLINK, and status_led 17 is 0x11, ORANGE. Neither time passing nor a
  // request that changes no LED input overwrites them, but copy start derives all three again.
  u.ctl("drive 1 led 0x20");
  u.ctl("field status_led 17");
  u.advance_ms(1000);
  u.ctl("drive 2 errors 1 2");  // no LED state in it
  EXPECT_EQ(shown(u), (Shown{ORANGE, RED_BLINK, GREEN}));
  EXPECT_EQ(shown(u), (Shown{ORANGE, RED_BLINK, GREEN})) << "reads leave it";
  u.ctl("copy start");
  EXPECT_EQ(shown(u), (Shown{GREEN_BLINK, GREEN, ORANGE_BLINK}));
}

TEST(SimLedsChange, DeriveReadsOnlyTheArrayBuffer) {
  InProcessUnit u;
  // The Block is indexed from the array's start, so byte 16 here is the one a read puts at 256 +
  // 16. derive_leds works on this copy alone, and the differing led_inputs show the unit's own
  // array was left as it was.
  sim::Block a = u.state.model.array();
  a[16] = 7;  // pending, set straight into a copy of the buffer
  const sim::Leds l = sim::derive_leds(a);
  EXPECT_EQ(l.status, ORANGE_BLINK);
  EXPECT_EQ(l.channel[0], GREEN);
  EXPECT_EQ(l.channel[1], ORANGE);
  EXPECT_NE(sim::led_inputs(a), sim::led_inputs(u.state.model.array()));
}

}  // namespace
}  // namespace kx7::test
