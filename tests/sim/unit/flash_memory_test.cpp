// The flash model's storage against a byte-by-byte reference: blocks at
// page boundaries, at the ends of both windows and across them, repeated
// programming (bits only cleared), read-back, peek, erase and the counters.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "flash-memory.h"

namespace kx7::test {
namespace {

using sim::FlashMemory;
constexpr uint32_t HIGH = FlashMemory::HIGH_BASE;
constexpr uint32_t END = FlashMemory::HIGH_BASE + FlashMemory::WINDOW;

// Every byte on its own: what the flash must hold.
struct Reference {
  std::map<uint32_t, uint8_t> bytes;
  bool erased = false;
  uint8_t at(uint32_t a) const {
    const auto it = bytes.find(a);
    if (it != bytes.end()) return it->second;
    return erased ? 0xFF : static_cast<uint8_t>((a * 13 + 7) & 0x7F);
  }
  void program(uint32_t a, const std::vector<uint8_t> &data) {
    for (size_t i = 0; i < data.size(); ++i) bytes[a + static_cast<uint32_t>(i)] = at(a + static_cast<uint32_t>(i)) & data[i];
  }
};

std::vector<uint8_t> block_of(std::mt19937 &rng) {
  std::vector<uint8_t> b(sim::BLOCK_BYTES);
  for (auto &x : b) x = static_cast<uint8_t>(rng());
  return b;
}

std::vector<uint8_t> peek(const FlashMemory &f, uint32_t a, size_t len) {
  std::vector<uint8_t> out;
  EXPECT_TRUE(f.peek(a, len, out)) << std::hex << a;
  return out;
}

std::vector<uint8_t> expected(const Reference &r, uint32_t a, size_t len) {
  std::vector<uint8_t> out(len);
  for (size_t i = 0; i < len; ++i) out[i] = r.at(a + static_cast<uint32_t>(i));
  return out;
}

std::string status_line(const FlashMemory &f, const std::string &key) {
  const std::string text = "\n" + f.status_text() + "\n";
  const size_t at = text.find("\n" + key + " ");
  if (at == std::string::npos) return "";
  const size_t from = at + key.size() + 2;
  return text.substr(from, text.find('\n', from) - from);
}

TEST(SimFlashMemory, MatchesAByteByByteReference) {
  FlashMemory f;
  Reference ref;
  std::mt19937 rng(7);
  // The shipped firmware before any erase, also across a page edge and at the windows' ends.
  for (uint32_t a : {0u, 4090u, HIGH - 16, HIGH, END - 16}) EXPECT_EQ(peek(f, a, 16), expected(ref, a, 16)) << a;
  const auto first = block_of(rng);
  EXPECT_EQ(f.program(0, first.data(), sim::flash_check_word(first.data())), sim::status::NOT_NOW);

  f.erase(0x5A);
  ref.erased = true;
  f.select_high_window();
  // Aligned, unaligned across a 4 KiB page, last block of each window,
  // and the same blocks again so that bits are only ever cleared.
  const uint32_t places[] = {0, 512, 4096 - 100, 8192 - 1, 0x7FF00, HIGH - 512, HIGH, HIGH + 4000, END - 512};
  unsigned programmed = 0;
  for (int round = 0; round < 3; ++round) {
    for (uint32_t a : places) {
      const auto data = block_of(rng);
      ASSERT_EQ(f.program(a, data.data(), sim::flash_check_word(data.data())), sim::status::DONE) << a;
      ref.program(a, data);
      ++programmed;
    }
  }
  for (uint32_t a : places) {
    uint8_t out[sim::BLOCK_BYTES];
    ASSERT_EQ(f.read(a, out), sim::status::DONE) << a;
    EXPECT_EQ(std::vector<uint8_t>(out, out + sim::BLOCK_BYTES), expected(ref, a, sim::BLOCK_BYTES)) << a;
  }
  // Peeks over programmed and never programmed bytes alike.
  for (uint32_t a : {0u, 3000u, 7000u, HIGH - 4096, HIGH, HIGH + 3000, END - 4096})
    EXPECT_EQ(peek(f, a, 4096), expected(ref, a, 4096)) << a;

  EXPECT_EQ(status_line(f, "blocks_programmed"), std::to_string(programmed));
  EXPECT_EQ(status_line(f, "blocks_read"), std::to_string(std::size(places)));
  EXPECT_EQ(status_line(f, "last_program_address"), "0x1fffe00");
  EXPECT_EQ(status_line(f, "image_byte95"), "0x5a");

  f.erase(0);
  EXPECT_EQ(peek(f, 0, 4096), std::vector<uint8_t>(4096, 0xFF)) << "erase forgets every page";
  EXPECT_EQ(peek(f, END - 512, 512), std::vector<uint8_t>(512, 0xFF));
}

TEST(SimFlashMemory, BlocksOutsideTheWindowsAreRefused) {
  FlashMemory f;
  f.erase(0);
  const std::vector<uint8_t> data(sim::BLOCK_BYTES, 0);
  const uint16_t check = sim::flash_check_word(data.data());
  uint8_t out[sim::BLOCK_BYTES];
  EXPECT_EQ(f.program(HIGH, data.data(), check), sim::status::BAD_PARAMETER) << "high window not selected";
  EXPECT_EQ(f.read(HIGH - 256, out), sim::status::BAD_PARAMETER) << "across both windows, unselected";
  f.select_high_window();
  for (uint32_t a : {HIGH - 256, END - 256, END, 0xFFFFFF00u}) {
    EXPECT_EQ(f.program(a, data.data(), check), sim::status::BAD_PARAMETER) << a;
    EXPECT_EQ(f.read(a, out), sim::status::BAD_PARAMETER) << a;
  }
  std::vector<uint8_t> seen;
  EXPECT_FALSE(f.peek(END - 1, 2, seen));
  EXPECT_FALSE(f.peek(0xFFFFFFFFu, 1, seen));
  EXPECT_EQ(status_line(f, "blocks_programmed"), "0");
  EXPECT_FALSE(f.peek(HIGH - 256, 512, seen)) << "no range spans both windows";
  EXPECT_EQ(peek(f, HIGH - 256, 256), std::vector<uint8_t>(256, 0xFF)) << "nothing written by a refusal";
  EXPECT_EQ(peek(f, END - 256, 256), std::vector<uint8_t>(256, 0xFF));
}

}  // namespace
}  // namespace kx7::test
