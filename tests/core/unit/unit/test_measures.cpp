// How the unit's numbers are shown: gigabytes and level pairs.
#include "unit/measures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace kx7 {
namespace {

TEST(SectorsToGigs, DecimalGigabytes) {
  EXPECT_NEAR(sectors_to_gigs(976773168), 500.1f, 0.01f);
  EXPECT_EQ(sectors_to_gigs(0), 0.0f);
  EXPECT_EQ(sectors_to_gigs(1953125), 1.0f);  // exactly 10^9 bytes
  // A count whose byte total does not fit 64 bits must not wrap around.
  const double huge = static_cast<double>(std::numeric_limits<uint64_t>::max()) * 512.0 / 1e9;
  EXPECT_NEAR(sectors_to_gigs(std::numeric_limits<uint64_t>::max()), huge, huge * 1e-6);
}

TEST(BiosRev, LevelTextFromLowAndHighByte) {
  const struct {
    unsigned char low, high;
    const char *expected;
  } cases[] = {
      {0x00, 0x00, "None"}, {0x05, 0x10, "1.00.5"}, {0x34, 0x12, "1.23.4"},
      {0xab, 0xcd, "c.da.b"}, {0x00, 0x01, "0.10.0"}, {0x01, 0x00, "0.00.1"},
  };
  for (const auto &c : cases) {
    char out[7] = "xxxxxx";
    EXPECT_EQ(get_str_kx7_bios_rev(c.low, c.high, out), out);
    EXPECT_STREQ(out, c.expected) << int(c.low) << " " << int(c.high);
  }
}

}  // namespace
}  // namespace kx7
