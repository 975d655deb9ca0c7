// Splitting the serial byte stream into frames.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame-parser.h"

namespace kx7::test {
namespace {

// Builds a frame: the magic word "remote", a zero, send and receive sizes as little-endian pairs,
// four zeros and the end byte, then send bytes of fill. For example, frame(256, 768, 0x42) is 16
// header bytes plus 256 of 0x42, 272 in all.
std::vector<uint8_t> frame(int send, int recv, uint8_t fill, uint8_t end = 0x0D) {
  std::vector<uint8_t> f = {'r', 'e', 'm', 'o', 't', 'e', 0,
                            static_cast<uint8_t>(send & 0xFF), static_cast<uint8_t>(send >> 8),
                            static_cast<uint8_t>(recv & 0xFF), static_cast<uint8_t>(recv >> 8),
                            0, 0, 0, 0, end};
  f.insert(f.end(), static_cast<size_t>(send), fill);
  return f;
}

void feed(sim::FrameParser &p, const std::vector<uint8_t> &bytes) { p.feed(bytes.data(), bytes.size()); }

// The seven bytes up to the second 'x' can start no frame and are dropped, while the trailing
// "rem" is kept as a possible start. The rest of the frame is then fed from its fourth byte on.
TEST(SimFrameParser, FrameAfterJunkAndAPartialMagicWord) {
  sim::FrameParser p;
  feed(p, {'x', 'r', 'e', 'm', 'o', 't', 'x', 'r', 'e', 'm'});
  EXPECT_FALSE(p.next());
  EXPECT_TRUE(p.partial()) << "the tail may start a frame";
  std::vector<uint8_t> f = frame(256, 768, 0x42);
  feed(p, std::vector<uint8_t>(f.begin() + 3, f.end()));
  const auto got = p.next();
  ASSERT_TRUE(got);
  EXPECT_EQ(got->send_size, 256);
  EXPECT_EQ(got->recv_size, 768);
  EXPECT_EQ(got->buffer[0], 0x42);
  EXPECT_EQ(got->buffer[255], 0x42);
  EXPECT_EQ(got->buffer[256], 0) << "past the send size: zeros";
  EXPECT_EQ(p.dropped(), 7u);
  EXPECT_FALSE(p.partial());
}

TEST(SimFrameParser, ByteByByteAndTwoFramesAtOnce) {
  sim::FrameParser p;
  const std::vector<uint8_t> f = frame(4, 256, 1);
  // Every byte but the last leaves the frame unfinished, so next stays empty until the final fill
  // byte arrives.
  for (size_t i = 0; i + 1 < f.size(); ++i) {
    p.feed(&f[i], 1);
    ASSERT_FALSE(p.next()) << i;
  }
  p.feed(&f.back(), 1);
  ASSERT_TRUE(p.next());

  std::vector<uint8_t> two = frame(768, 256, 2);
  const std::vector<uint8_t> second = frame(1024, 1024, 3);
  two.insert(two.end(), second.begin(), second.end());
  feed(p, two);
  const auto a = p.next();
  const auto b = p.next();
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->send_size, 768);
  EXPECT_EQ(b->send_size, 1024);
  EXPECT_EQ(b->buffer[1023], 3);
  EXPECT_FALSE(p.next());
}

// Frames with end byte 0x0A, send sizes 0 or 1025, or receive sizes 0 or 1025 are each rejected.
// The parser must still find the good frame, even past the bad frame's fill bytes.
TEST(SimFrameParser, BadHeadersAreSkipped) {
  const std::vector<std::vector<uint8_t>> bad = {frame(16, 256, 9, 0x0A), frame(0, 256, 9), frame(1025, 256, 9),
                                                 frame(16, 0, 9), frame(16, 1025, 9)};
  for (const auto &b : bad) {
    sim::FrameParser p;
    feed(p, b);
    feed(p, frame(8, 8, 5));
    const auto got = p.next();
    ASSERT_TRUE(got);
    EXPECT_EQ(got->send_size, 8) << "the good frame behind the bad header";
    EXPECT_EQ(got->buffer[0], 5);
  }
}

TEST(SimFrameParser, ResetDropsAnUnfinishedFrame) {
  sim::FrameParser p;
  const std::vector<uint8_t> f = frame(256, 768, 1);
  feed(p, std::vector<uint8_t>(f.begin(), f.begin() + 100));
  p.reset();
  EXPECT_FALSE(p.partial());
  // After reset, the remaining 172 bytes are fill of value 1 with no magic word in them, so they
  // give no frame.
  feed(p, std::vector<uint8_t>(f.begin() + 100, f.end()));
  EXPECT_FALSE(p.next()) << "the rest alone is no frame";
  feed(p, frame(8, 8, 5));
  EXPECT_TRUE(p.next());
}

}  // namespace
}  // namespace kx7::test
