// How a menu choice is kept in a configuration field and offered back.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "field-map.h"
#include "option-menu.h"

namespace kx7 {
namespace {

struct CodingCase {
  choice_coding coding;
  int choice;
  unsigned char low;   // byte at the field
  unsigned char high;  // byte after it (touched only by the 16-bit field)
  int offered;         // the default offered when the stored value is read back
};

class OptionCoding : public ::testing::TestWithParam<CodingCase> {};

TEST_P(OptionCoding, StoresTheChoiceAndOffersItBack) {
  const CodingCase c = GetParam();
  constexpr int field = cfg::BUZZER_OFF_TIME;
  std::array<unsigned char, 32> config{};
  config.fill(0x77);
  store_choice(config.data(), field, c.coding, c.choice);
  EXPECT_EQ(config[field], c.low);
  EXPECT_EQ(config[field + 1], c.high);
  EXPECT_EQ(config[field - 1], 0x77);
  EXPECT_EQ(config[field + 2], 0x77);
  EXPECT_EQ(choice_from_stored(config.data(), field, c.coding), c.offered);
}

std::string case_name(const ::testing::TestParamInfo<CodingCase> &info) {
  static const char *const names[] = {"from_one", "from_zero", "minutes_ms"};
  return std::string(names[static_cast<int>(info.param.coding)]) + "_" + std::to_string(info.param.choice);
}

INSTANTIATE_TEST_SUITE_P(
    Codings, OptionCoding,
    ::testing::Values(
        CodingCase{choice_coding::from_one, 1, 0, 0x77, 1},
        CodingCase{choice_coding::from_one, 3, 2, 0x77, 3},
        CodingCase{choice_coding::from_zero, 0, 0, 0x77, 0},
        CodingCase{choice_coding::from_zero, 10, 10, 0x77, 10},
        CodingCase{choice_coding::minutes_ms, 0, 0x00, 0x00, 0},
        // 60000 ms fits the 16-bit field.
        CodingCase{choice_coding::minutes_ms, 1, 0x60, 0xEA, 1},
        // 120000 ms keeps its low 16 bits, 54464, which reads back as 0 minutes.
        CodingCase{choice_coding::minutes_ms, 2, 0xC0, 0xD4, 0},
        // 360000 ms keeps 32320.
        CodingCase{choice_coding::minutes_ms, 6, 0x40, 0x7E, 0}),
    case_name);

}  // namespace
}  // namespace kx7
