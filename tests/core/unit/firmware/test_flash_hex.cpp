// The firmware HEX reader: files written by srec_cat read back into the
// exact image, and every unsound file is refused with its line.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "firmware/flash-hex.h"
#include "hex_files.h"
#include "scoped.h"
#include "internal/flash-hex.h"

namespace kx7 {
namespace {

using test::hex_eof;
using test::hex_record;
using test::SrecOptions;
using test::TempDir;

// How a text's lines end: as srec_cat wrote them, recast to CR LF, or with the final line end
// removed.
enum class line_end { lf, crlf, none };

// One round trip: length random bytes written by srec_cat with the given options, whose offset
// must come back as the image base.
struct RoundTrip {
  const char *name;
  size_t length;
  SrecOptions options;
  line_end ends;
  int32_t padded;  // the length the upgrade programs
};

// The last return is reached only for a value outside the three enumerators.
std::string with_line_ends(line_end ends, const std::string &text) {
  switch (ends) {
    case line_end::lf:
      return text;
    case line_end::crlf:
      return test::with_crlf(text);
    case line_end::none:
      return test::without_final_line_end(text);
  }
  return text;
}

// Parameterised by RoundTrip; the instantiation names each run after its case's name.
class SrecCatFiles : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(SrecCatFiles, ReadIntoTheExactImage) {
  const RoundTrip &c = GetParam();
  TempDir dir;
  // The length doubles as the seed, so each case gets fixed, repeatable bytes.
  const auto data = test::random_bytes(c.length, static_cast<unsigned>(c.length));
  const std::string text = with_line_ends(c.ends, test::srec_cat_hex(data, c.options, dir.path()));
  const auto file = dir.path() / "fw.hex";
  test::write_text_file(file, text);

  const auto flash = std::make_unique<FlashData>();
  hex_error error;
  // error.text is streamed so that a failed read shows the reader's own message.
  ASSERT_EQ(read_set_flash_data(file.c_str(), flash.get(), &error), 0) << error.text;
  // The base is the lowest address loaded, here the srec_cat offset, and the length counts the
  // data bytes from it.
  EXPECT_EQ(flash->base, c.options.offset);
  EXPECT_EQ(flash->length, static_cast<int32_t>(c.length));
  EXPECT_EQ(0, std::memcmp(flash->image, data.data(), data.size()));
  // Every byte past the data must be 0xFF, the erased value, so bytes left from any earlier
  // content would fail here.
  for (size_t i = data.size(); i < sizeof flash->image; ++i) ASSERT_EQ(flash->image[i], 0xFF) << "byte " << i;
  // Worked from the table: 1024 becomes 1536, but 1023 and 511 stay as they are.
  EXPECT_EQ(padded_flash_length(flash->length), c.padded);

  // The same text from memory reads the same.
  const auto again = std::make_unique<FlashData>();
  // The in-memory reader must give a byte-identical image over the whole buffer, fill included.
  ASSERT_EQ(read_flash_data_text(text.data(), text.size(), again.get(), &error), 0);
  EXPECT_EQ(0, std::memcmp(again->image, flash->image, sizeof flash->image));
}

// Cases cover CR LF, a missing final line end, bases at 0x100, 0x1FFF0 and 0xFFF8 (records
// crossing a 64 KiB boundary), 255-byte records and 700000-byte images.
INSTANTIATE_TEST_SUITE_P(
    Writer, SrecCatFiles,
    ::testing::Values(
        RoundTrip{"r16_lf_1024", 1024, {0, 16, 4}, line_end::lf, 1536},
        RoundTrip{"r32_crlf_1023", 1023, {0x100, 32, 4}, line_end::crlf, 1023},
        RoundTrip{"r16_no_final_end_511", 511, {0, 16, 4}, line_end::none, 511},
        RoundTrip{"r32_lf_1536", 1536, {0, 32, 4}, line_end::lf, 2048},
        RoundTrip{"segment_records", 3000, {0x1FFF0, 16, 3}, line_end::crlf, 3072},
        RoundTrip{"record_across_64k", 2000, {0xFFF8, 32, 4}, line_end::lf, 2048},
        RoundTrip{"i8hex_no_extended", 1000, {0x100, 16, 2}, line_end::none, 1024},
        RoundTrip{"longest_records_521_chars", 3000, {0x100, 255, 4}, line_end::crlf, 3072},
        RoundTrip{"high_window", 4096, {0x1000000, 16, 4}, line_end::crlf, 4608},
        RoundTrip{"full_window_r32", 700000, {0, 32, 4}, line_end::lf, 700416},
        RoundTrip{"full_window_r16_crlf", 700000, {0x20000, 16, 4}, line_end::crlf, 700416}),
    [](const auto &info) { return std::string(info.param.name); });

// From the table, a length one short of a multiple of 512 is kept (511, 1023), an exact multiple
// gains a whole 512-byte block (512 to 1024), and any other rounds up (1 to 512, 700000 to
// 700416). The block count is the padded length over 512, rounded up: 700416 / 512 = 1368.
TEST(FlashLength, PaddingAndBlocks) {
  struct {
    int32_t length, padded, blocks;
  } cases[] = {{1, 512, 1}, {511, 511, 1}, {512, 1024, 2}, {1023, 1023, 2}, {1024, 1536, 3}, {700000, 700416, 1368}};
  for (const auto &c : cases) {
    EXPECT_EQ(padded_flash_length(c.length), c.padded) << c.length;
    EXPECT_EQ(flash_block_count(c.padded), c.blocks) << c.length;
  }
}

TEST(HexChecksum, SumOfTheRecordBytesBeforeTheChecksum) {
  // Count 03, address 0030, type 00, data 02 33 7A, checksum 1E.
  const char *line = ":0300300002337A1E";
  unsigned char digits[32] = {};
  const int length = static_cast<int>(std::strlen(line));
  // Each digit becomes its value at its own index. Index 0, the colon, stays 0, so the array holds
  // one nibble per character.
  for (int i = 1; i < length; ++i) digits[i] = static_cast<unsigned char>(std::strtol(std::string(1, line[i]).c_str(), nullptr, 16));
  // The length passed includes the colon and both checksum digits. The expected result is the
  // plain sum 0xE2 of the bytes before the checksum, and 0xE2 + 0x1E = 0x100.
  EXPECT_EQ(calculate_hex_file_line_chk_sum(digits, length), 0x03 + 0x30 + 0x02 + 0x33 + 0x7A);
}

// Ends every record with LF, the last one included.
std::string lines(std::initializer_list<std::string> records) {
  std::string out;
  for (const auto &r : records) out += r + "\n";
  return out;
}

// Sixteen 0xA5 bytes, the data of most records below.
const std::vector<uint8_t> SIXTEEN(16, 0xA5);

struct Broken {
  const char *name;
  std::string text;
  std::string error;
  // The line reported with the error, 0 for faults of the file as a whole.
  int line;
};

// Each file is refused; which of them reaches the unit is checked against
// the simulator in the upgrade tests.
std::vector<Broken> broken_files() {
  // One more digit is appended where this is used, so the line is one character past the reader's
  // limit.
  std::string long_line = ":" + std::string(HEX_LINE_MAX, '0');
  std::string bad_digit = hex_record(0, 0x10, SIXTEEN);
  // Index 12 is the 13th character, the position the error names, so positions count from 1.
  bad_digit[12] = 'G';
  std::string odd = hex_record(0, 0x10, SIXTEEN);
  // One inserted digit makes the digit count odd.
  odd.insert(11, "0");
  return {
      {"no_end_of_file", lines({hex_record(0, 0, SIXTEEN), hex_record(0, 0x10, SIXTEEN)}),
       "No end-of-file record in the file.", 0},
      {"no_data", lines({hex_record(4, 0, {0x00, 0x01}), hex_eof()}), "No data record in the file.", 0},
      {"empty_data_records_only", lines({hex_record(0, 0, {}), hex_eof()}), "No data record in the file.", 0},
      {"non_hex_digit", lines({hex_record(0, 0, SIXTEEN), bad_digit, hex_eof()}),
       "Invalid hex digit at Line 2, position 13.", 2},
      {"odd_digit_count", lines({odd, hex_eof()}), "Odd number of hex digits at Line 1.", 1},
      {"short_record", lines({hex_record(0, 0, SIXTEEN), ":00000001", hex_eof()}), "Record too short at Line 2.", 2},
      {"count_mismatch", lines({":10000000" + std::string(16, '0') + "F0", hex_eof()}),
       "Byte count error at Line 1: count=16, bytes=8", 1},
      {"checksum", lines({hex_record(0, 0, SIXTEEN).substr(0, 41) + "00", hex_eof()}),
       "Check Sum Error at Line 1: chk1=2656, chk2=0", 1},
      {"linear_record_count_1", lines({hex_record(4, 0, {0x01}), hex_record(0, 0, SIXTEEN), hex_eof()}),
       "Bad extended address record at Line 1.", 1},
      {"segment_record_count_3", lines({hex_record(2, 0, {1, 2, 3}), hex_record(0, 0, SIXTEEN), hex_eof()}),
       "Bad extended address record at Line 1.", 1},
      {"no_colon", lines({hex_record(0, 0, SIXTEEN).substr(1), hex_eof()}), "Line 1 does not start with ':'.", 1},
      {"line_too_long", lines({hex_record(0, 0, SIXTEEN), long_line + "0", hex_eof()}),
       "Line 2 is longer than 521 characters.", 2},
      {"below_base", lines({hex_record(0, 0x100, SIXTEEN), hex_record(0, 0xF0, SIXTEEN), hex_eof()}),
       "Firmware address 240 is out of range.", 2},
      {"past_window",
       lines({hex_record(0, 0, SIXTEEN), hex_record(4, 0, {0x00, 0x0A}), hex_record(0, 0xAE60, SIXTEEN), hex_eof()}),
       "Firmware address 700000 is out of range.", 3},
      // The unit's flash: a low window from 0 and a high one from 0x1000000,
      // 16 MiB each; the high one only for an image based at its start.
      {"past_2_to_the_32",
       lines({hex_record(4, 0, {0xFF, 0xFF}), hex_record(0, 0xFFF8, SIXTEEN), hex_eof()}),
       "Firmware address 4294967288 is out of range.", 2},
      {"base_in_the_high_window_past_its_start",
       lines({hex_record(4, 0, {0x01, 0x00}), hex_record(0, 0x0010, SIXTEEN), hex_eof()}),
       "Firmware address 16777232 is out of range.", 2},
      {"base_past_both_windows",
       lines({hex_record(4, 0, {0x02, 0x00}), hex_record(0, 0, SIXTEEN), hex_eof()}),
       "Firmware address 33554432 is out of range.", 2},
      {"padding_past_the_low_window",
       lines({hex_record(4, 0, {0x00, 0xFF}), hex_record(0, 0xFFF0, SIXTEEN), hex_eof()}),
       "Firmware address 16777711 is out of range.", 0},
      {"data_after_end_of_file",
       lines({hex_record(0, 0, SIXTEEN), hex_eof(), hex_record(0, 0x10, SIXTEEN)}),
       "Text after the end-of-file record at Line 3.", 3},
      {"text_after_end_of_file", lines({hex_record(0, 0, SIXTEEN), hex_eof(), "", "garbage"}),
       "Text after the end-of-file record at Line 4.", 4},
      {"second_end_of_file", lines({hex_record(0, 0, SIXTEEN), hex_eof(), hex_eof()}),
       "Text after the end-of-file record at Line 3.", 3},
      {"long_line_after_end_of_file", lines({hex_record(0, 0, SIXTEEN), hex_eof(), std::string(600, ' ')}),
       "Text after the end-of-file record at Line 3.", 3},
  };
}

// Every broken text must fail with -1 and give exactly its message and line. SCOPED_TRACE names
// the failing case.
TEST(HexReader, RefusesEveryUnsoundFileWithItsLine) {
  for (const Broken &b : broken_files()) {
    SCOPED_TRACE(b.name);
    const auto flash = std::make_unique<FlashData>();
    hex_error error;
    EXPECT_EQ(read_flash_data_text(b.text.data(), b.text.size(), flash.get(), &error), -1);
    EXPECT_EQ(error.text, b.error);
    EXPECT_EQ(error.line, b.line);
  }
}

// Sound files at the edges of what is refused above.
TEST(HexReader, BlankLinesAfterTheEndAndImagesAtTheWindowsEdges) {
  // "padding_up_to_the_low_window_end" is based at 0xFF0000 + 0xFDF0 = 0xFFFDF0, and its 16 bytes
  // pad to 512, ending at 0x1000000 exactly. "high_window_start" is based at the high window's
  // first byte; both are accepted, unlike their refused neighbours above.
  const struct {
    const char *name;
    std::string text;
    uint32_t base;
  } cases[] = {
      {"blank_lines_after_the_end", lines({hex_record(0, 0, SIXTEEN), "", hex_eof(), "", "  \t", "\r"}), 0},
      {"padding_up_to_the_low_window_end",
       lines({hex_record(4, 0, {0x00, 0xFF}), hex_record(0, 0xFDF0, SIXTEEN), hex_eof()}), 0xFFFDF0},
      {"high_window_start", lines({hex_record(4, 0, {0x01, 0x00}), hex_record(0, 0, SIXTEEN), hex_eof()}), 0x1000000},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const auto flash = std::make_unique<FlashData>();
    hex_error error;
    EXPECT_EQ(read_flash_data_text(c.text.data(), c.text.size(), flash.get(), &error), 0) << error.text;
    EXPECT_EQ(flash->base, c.base);
    // The length stays 16, the data loaded, not the padded length.
    EXPECT_EQ(flash->length, 16);
  }
}

// The file is read in pieces of 64 KiB: wherever a piece ends inside a
// CR LF line, the file reads as its text does.
TEST(HexReader, LinesSplitBetweenReads) {
  TempDir dir;
  const std::string record = hex_record(0, 0x20, SIXTEEN) + "\r\n";
  for (size_t at = 0; at < record.size(); ++at) {
    // The record starts at offset 65536 - at, so the 64 KiB boundary falls at characters into it,
    // including between its CR and LF. The "\r\r\n" line after it must read as blank.
    std::string text(65536 - at, '\n');  // blank lines move the record across the boundary
    text += record + "\r\r\n" + hex_eof() + "\r\n";
    const auto file = dir.path() / "split.hex";
    test::write_text_file(file, text);
    const auto flash = std::make_unique<FlashData>();
    hex_error error;
    ASSERT_EQ(read_set_flash_data(file.c_str(), flash.get(), &error), 0) << at << ": " << error.text;
    EXPECT_EQ(flash->base, 0x20u);
    EXPECT_EQ(flash->length, 16);
  }
}

// a.hex sets the upper address to 0x0002, giving base 0x20000. b.hex has no extended record, so
// its base 0x40 shows that the upper address starts again at zero rather than carrying over, even
// with the same FlashData reused.
TEST(HexReader, ExtendedAddressStartsAtZeroForEveryFile) {
  TempDir dir;
  test::write_text_file(dir.path() / "a.hex", lines({hex_record(4, 0, {0x00, 0x02}), hex_record(0, 0, SIXTEEN), hex_eof()}));
  test::write_text_file(dir.path() / "b.hex", lines({hex_record(0, 0x40, SIXTEEN), hex_eof()}));
  const auto flash = std::make_unique<FlashData>();
  hex_error error;
  ASSERT_EQ(read_set_flash_data((dir.path() / "a.hex").c_str(), flash.get(), &error), 0);
  EXPECT_EQ(flash->base, 0x20000u);
  ASSERT_EQ(read_set_flash_data((dir.path() / "b.hex").c_str(), flash.get(), &error), 0);
  EXPECT_EQ(flash->base, 0x40u);
  EXPECT_EQ(flash->length, 16);
}

TEST(HexReader, RecordsInAnyOrderWithGapsOfErasedBytes) {
  const std::string text =
      lines({hex_record(0, 0x100, {1, 2}), hex_record(0, 0x180, {5}), hex_record(0, 0x110, {3, 4}), hex_eof()});
  const auto flash = std::make_unique<FlashData>();
  hex_error error;
  ASSERT_EQ(read_flash_data_text(text.data(), text.size(), flash.get(), &error), 0);
  // The base is the lowest address, 0x100. The length 0x81 runs to 0x181, the end of the record at
  // 0x180. The gap byte at offset 0x12 keeps its 0xFF.
  EXPECT_EQ(flash->base, 0x100u);
  EXPECT_EQ(flash->length, 0x81);  // the highest end seen
  EXPECT_EQ(flash->image[0x10], 3);
  EXPECT_EQ(flash->image[0x11], 4);
  EXPECT_EQ(flash->image[0x12], 0xFF);
  EXPECT_EQ(flash->image[0x80], 5);
}

TEST(HexReader, OnlyARegularFileIsRead) {
  TempDir dir;
  const auto flash = std::make_unique<FlashData>();
  hex_error error;
  // A directory is refused before any reading, with "not a regular file" after the path.
  EXPECT_EQ(read_set_flash_data(dir.path().c_str(), flash.get(), &error), -1);
  EXPECT_EQ(error.text, "Error opening: " + dir.path().string() + ": not a regular file");
  const std::string missing = (dir.path() / "missing.hex").string();
  EXPECT_EQ(read_set_flash_data(missing.c_str(), flash.get(), &error), -1);
  // A missing path reports the system's text for ENOENT after the path.
  EXPECT_EQ(error.text, "Error opening: " + missing + ": No such file or directory");
}

}  // namespace
}  // namespace kx7
