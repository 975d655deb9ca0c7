// The unit's end of the serial line: frames in, answers out, and the pacing
// of both directions at a baud rate. Time is set by the test.
#include <gtest/gtest.h>

#include <vector>

#include "in_process_unit.h"
#include "paced-line.h"
#include "serial-endpoint.h"

namespace kx7::test {
namespace {

constexpr uint64_t MS = 1000000;
constexpr uint64_t T0 = 5000 * MS;

// Builds the same header as in the frame parser tests, followed by the first send bytes of cmd;
// send 256 gives 272 bytes.
std::vector<uint8_t> framed(const RawBuffer &cmd, int send, int recv) {
  const uint8_t header[16] = {'r', 'e', 'm', 'o', 't', 'e', 0,
                              static_cast<uint8_t>(send & 0xFF), static_cast<uint8_t>(send >> 8),
                              static_cast<uint8_t>(recv & 0xFF), static_cast<uint8_t>(recv >> 8),
                              0, 0, 0, 0, 0x0D};
  std::vector<uint8_t> f;
  f.reserve(sizeof header + static_cast<size_t>(send));
  f.insert(f.end(), header, header + sizeof header);
  f.insert(f.end(), cmd.begin(), cmd.begin() + send);
  return f;
}

TEST(SimPacedLine, BytesPassAtTenBitsEach) {
  sim::PacedLine line(38400);
  // Ten bits a byte at 38400 baud is 3840 bytes a second, and 10^9 / 3840 = 260416.67 ns, rounded
  // to 260417.
  EXPECT_EQ(line.byte_ns(), 260417u) << "3840 bytes a second";
  const std::vector<uint8_t> bytes(1040, 7);
  line.push(bytes.data(), bytes.size(), T0);
  EXPECT_EQ(line.free_at_ns(), T0 + 1040 * 260417u) << "about 271 ms";
  EXPECT_TRUE(line.take(T0).empty());
  EXPECT_EQ(line.next_due_ns(), T0 + 16 * 260417u) << "woken for 16 bytes, not each";
  // Byte k is out at T0 + k * 260417, so one nanosecond before the hundredth byte's time only 99
  // have passed.
  EXPECT_EQ(line.take(T0 + 260417 * 100 - 1).size(), 99u);
  EXPECT_EQ(line.take(T0 + 260417 * 100).size(), 1u);
  // The line is busy until 1040 byte times, so these 10 bytes end at 1050. By 1049 the line has
  // passed 949 more bytes, and with one left the next wake is that last byte rather than a 16-byte
  // step.
  line.push(bytes.data(), 10, T0);  // queued behind the rest
  EXPECT_EQ(line.free_at_ns(), T0 + 1050 * 260417u);
  EXPECT_EQ(line.take(T0 + 1049 * 260417).size(), 949u);
  EXPECT_EQ(line.next_due_ns(), T0 + 1050 * 260417u) << "the last byte";
  EXPECT_EQ(line.take(UINT64_MAX).size(), 1u);
  EXPECT_EQ(line.next_due_ns(), UINT64_MAX);

  line.push(bytes.data(), 1, T0 + 2000 * MS);
  EXPECT_EQ(line.free_at_ns(), T0 + 2000 * MS + 260417) << "an idle line starts at once";
}

TEST(SimPacedLine, WithoutARateEverythingPassesAtOnce) {
  sim::PacedLine line;
  const std::vector<uint8_t> bytes(1040, 7);
  line.push(bytes.data(), bytes.size(), T0);
  EXPECT_EQ(line.next_due_ns(), T0);
  EXPECT_EQ(line.take(T0).size(), 1040u);
}

// Each test shares one Peer between its endpoints; the endpoints built with a rate of 0 answer at
// once.
class SimSerialEndpoint : public ::testing::Test {
 protected:
  sim::Peer peer;
  void send(sim::SerialEndpoint &e, const std::vector<uint8_t> &bytes, uint64_t at) {
    e.receive(bytes.data(), bytes.size(), at);
  }
};

// The junk before the first header is skipped. Both answers come back in frame order, each cut to
// its own receive size, 768 then 256. The third make_command argument shows in byte 18 as its low
// byte, 0x22 of 0x2222.
TEST_F(SimSerialEndpoint, FramesAreAnsweredInOrderWithTheirReceiveSize) {
  sim::SerialEndpoint e(peer, 0);
  std::vector<uint8_t> in = {'j', 'u', 'n', 'k'};
  const auto a = framed(make_command(4, 0, 0x1111), 256, 768);
  const auto b = framed(make_command(8, 1, 0x2222), 256, 256);
  in.insert(in.end(), a.begin(), a.end());
  in.insert(in.end(), b.begin(), b.end());
  send(e, in, T0);
  const std::vector<uint8_t> out = e.advance(T0);
  ASSERT_EQ(out.size(), 768u + 256u);
  EXPECT_EQ(out[8], 4);
  EXPECT_EQ(out[20], 0);
  EXPECT_EQ(out[256], 0x5A) << "the configuration";
  EXPECT_EQ(out[768 + 8], 8);
  EXPECT_EQ(out[768 + 18], 0x22);
  EXPECT_EQ(e.next_due_ns(), UINT64_MAX);
}

// fault long stretches the 768-byte answer to 1030 bytes with filler. After unplug a frame gets no
// answer at all, and plug brings back normal answers.
TEST_F(SimSerialEndpoint, LongAnswersAreFilledAndSilentOnesSkipped) {
  sim::SerialEndpoint e(peer, 0);
  peer.control("fault long 1030");
  send(e, framed(make_command(4, 0), 256, 768), T0);
  const std::vector<uint8_t> out = e.advance(T0);
  ASSERT_EQ(out.size(), 1030u);
  EXPECT_EQ(out[1029], sim::SerialEndpoint::LONG_ANSWER_FILLER);
  peer.control("fault unplug");
  send(e, framed(make_command(4, 0), 256, 768), T0);
  EXPECT_TRUE(e.advance(T0).empty());
  peer.control("fault plug");
  send(e, framed(make_command(4, 0), 256, 768), T0);
  EXPECT_EQ(e.advance(T0).size(), 768u) << "the next frame after the unheard one";
}

TEST_F(SimSerialEndpoint, UnfinishedFrameIsDroppedAfterASecondOfSilence) {
  sim::SerialEndpoint e(peer, 0);
  const auto f = framed(make_command(4, 0), 256, 768);
  // Only 100 of the 272 bytes arrive, and the endpoint asks to be woken one second later to drop
  // them. After the drop, the other 172 bytes make no frame, so only the whole frame sent next is
  // answered.
  send(e, std::vector<uint8_t>(f.begin(), f.begin() + 100), T0);
  EXPECT_TRUE(e.advance(T0).empty());
  EXPECT_EQ(e.next_due_ns(), T0 + 1000 * MS);
  EXPECT_TRUE(e.advance(T0 + 1000 * MS).empty());
  EXPECT_EQ(e.next_due_ns(), UINT64_MAX) << "dropped";
  send(e, std::vector<uint8_t>(f.begin() + 100, f.end()), T0 + 1000 * MS);
  send(e, f, T0 + 1000 * MS);
  EXPECT_EQ(e.advance(T0 + 1000 * MS).size(), 768u) << "only the whole frame is answered";
}

TEST_F(SimSerialEndpoint, SlowUnitHoldsTheAnswerAndTheNextFrame) {
  sim::SerialEndpoint e(peer, 0);
  // Each answer is held 300 ms, and the second frame's answer counts its 300 ms from the first
  // one's release, so it comes at 600.
  peer.control("fault slow 300");
  const auto f = framed(make_command(4, 0), 256, 768);
  std::vector<uint8_t> two = f;
  two.insert(two.end(), f.begin(), f.end());
  send(e, two, T0);
  EXPECT_TRUE(e.advance(T0).empty());
  EXPECT_EQ(e.next_due_ns(), T0 + 300 * MS);
  EXPECT_TRUE(e.advance(T0 + 299 * MS).empty());
  EXPECT_EQ(e.advance(T0 + 300 * MS).size(), 768u) << "the first; the second waits its own time";
  EXPECT_EQ(e.advance(T0 + 600 * MS).size(), 768u);
}

TEST_F(SimSerialEndpoint, BaudRatePacesTheFrameInAndTheAnswerOut) {
  sim::SerialEndpoint e(peer, 38400);
  const uint64_t byte = 260417;
  const auto f = framed(make_command(4, 0), 256, 768);  // 272 bytes in
  send(e, f, T0);
  // The 272-byte frame is in only when its last byte has passed, 272 * 260417 ns after T0; the log
  // count shows the unit carried it out then and not before.
  const uint64_t received = T0 + 272 * byte;
  EXPECT_TRUE(e.advance(received - 1).empty()) << "the frame is not in before its last byte";
  EXPECT_EQ(peer.control("log count").text, "0");
  EXPECT_TRUE(e.advance(received).empty()) << "the answer starts on the wire now";
  EXPECT_EQ(peer.control("log count").text, "1");

  std::vector<uint8_t> out;
  uint64_t wakes = 0;
  // Walks the wake times until none is left; 768 answer bytes at 16 a wake take 48 wakes.
  for (uint64_t t = e.next_due_ns(); t != UINT64_MAX; t = e.next_due_ns(), ++wakes) {
    const auto got = e.advance(t);
    out.insert(out.end(), got.begin(), got.end());
  }
  ASSERT_EQ(out.size(), 768u);
  EXPECT_EQ(out[256], 0x5A);
  EXPECT_EQ(wakes, 48u) << "16 bytes a wake";

  // A second frame sent during the answer is heard after it.
  sim::SerialEndpoint busy(peer, 38400);
  send(busy, f, T0);
  busy.advance(received);
  // The second frame is in whole 272 byte times later, when 272 of the first answer's 768 bytes
  // are out. Its answer waits until the first ends at 768, and by 769 one byte of it is out.
  send(busy, f, received);
  EXPECT_EQ(busy.advance(received + 272 * byte).size(), 272u) << "first answer: 272 of 768 bytes out";
  EXPECT_EQ(busy.advance(received + 768 * byte).size(), 768u - 272u);
  EXPECT_EQ(busy.advance(received + 769 * byte).size(), 1u) << "the second answer is on its way";
}

}  // namespace
}  // namespace kx7::test
