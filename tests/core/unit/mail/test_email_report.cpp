// The status report: each line builder on crafted buffers, the last image
// time from `config`, no unit, and the 9999 cut (the report against the
// simulator is in tests/core/test_email_report_sim.cpp).
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "mail/email-report.h"
#include "internal/email-report.h"
#include "link/field-map.h"
#include "home.h"
#include "scoped.h"

namespace kx7 {
namespace {

using test::ScopedEnv;
using test::TempHome;

// A device record whose buffers the cases fill.
struct Buffers {
  // Value-initialised, so every byte a case does not set is zero; the None firmware line and the
  // blank-padded model depend on that.
  _kx7info rec{};
  // These point into rec itself, so a write through them changes what decode_unit_state reads on
  // the next call.
  unsigned char *array = rec.array_buff;
  unsigned char *config = rec.config_buff;
};

// The record is decoded again on each call, so a case can change a byte between calls and see the
// new line; the builder leaves a NUL-terminated line in the local buffer.
std::string line_of(void (*builder)(const unit_state &, char *), const Buffers &b) {
  char line[EMAIL_LINE_SIZE];
  builder(decode_unit_state(&b.rec), line);
  return line;
}

TEST(EmailReportLines, ArrayStatusAndType) {
  Buffers b;
  b.array[arr::ARRAY_STATUS] = 7;
  b.array[arr::ARRAY_TYPE] = 10;
  EXPECT_EQ(line_of(email_get_array_status, b), "Array Status:  REBUILD IS PENDING\n");
  EXPECT_EQ(line_of(email_get_array_type, b), "    Array Type:  RAID-1\n");
  // Codes with no text of their own give the label with nothing after it, not stale or random
  // text.
  for (const unsigned char code : {12, 16, 200}) {
    b.array[arr::ARRAY_STATUS] = code;
    b.array[arr::ARRAY_TYPE] = code;
    EXPECT_EQ(line_of(email_get_array_status, b), "Array Status:  \n") << int(code);
    EXPECT_EQ(line_of(email_get_array_type, b), "    Array Type:  \n") << int(code);
  }
}

// Only identical data with mirror mode set reads as identical; with the mode clear the identical
// flag is ignored.
TEST(EmailReportLines, MirrorStatus) {
  const struct {
    unsigned char identical, mode;
    const char *text;
  } cases[] = {
      {1, 1, "DATA IS IDENTICAL"},
      {0, 1, "DATA NOT IDENTICAL"},
      {1, 0, "NOT IN MIRROR MODE"},
      {0, 0, "NOT IN MIRROR MODE"},
  };
  for (const auto &c : cases) {
    Buffers b;
    b.array[arr::DATA_IDENTICAL] = c.identical;
    b.array[arr::MIRROR_MODE] = c.mode;
    EXPECT_EQ(line_of(email_get_mirror_stat, b), std::string("    Mirror Status:  ") + c.text + "\n");
  }
}

TEST(EmailReportLines, SerialNumberAndFirmware) {
  Buffers b;
  // The serial ends at its first NUL, so the bytes after it are not shown.
  std::memcpy(b.config + cfg::UNIT_SERIAL, "AB12\0junk", 9);
  EXPECT_EQ(line_of(email_get_kx7_ser_num, b), "    Serial Number:  AB12\n");
  std::memset(b.config + cfg::UNIT_SERIAL, 'S', cfg::UNIT_SERIAL_LEN);
  // A serial that fills all of its bytes has no NUL, so the line must stop at the field length and
  // not run on into the 'X'.
  b.config[cfg::UNIT_SERIAL + cfg::UNIT_SERIAL_LEN] = 'X';  // the next field is not part of it
  EXPECT_EQ(line_of(email_get_kx7_ser_num, b), "    Serial Number:  SSSSSSSSSSSSSSSS\n");

  b.config[cfg::FW_UPGRADE] = 0x34;
  b.config[cfg::FW_UPGRADE + 1] = 0x12;
  b.config[cfg::FPGA_BASE] = 0x05;
  b.config[cfg::FPGA_BASE + 1] = 0x10;
  // The two bytes are read low byte first, giving 0x1234, which prints its hex digits as 1.23.4;
  // 0x1005 becomes 1.00.5 the same way.
  EXPECT_EQ(line_of(email_get_kx7_firm_rev, b), "    Firmware Revision:  1.23.4 / 1.00.5\n");
  b.config[cfg::FW_UPGRADE] = 0;
  b.config[cfg::FW_UPGRADE + 1] = 0;
  b.config[cfg::FW_BASE] = 0x02;
  b.config[cfg::FW_BASE + 1] = 0x00;
  // A zero upgrade revision falls back to the base one: 0x0002 prints as 0.00.2.
  EXPECT_EQ(line_of(email_get_kx7_firm_rev, b), "    Firmware Revision:  0.00.2 / 1.00.5\n");
  b.config[cfg::FW_BASE] = 0;
  b.config[cfg::FPGA_BASE] = 0;
  b.config[cfg::FPGA_BASE + 1] = 0;
  // A zero revision prints as None, for firmware and FPGA alike.
  EXPECT_EQ(line_of(email_get_kx7_firm_rev, b), "    Firmware Revision:  None / None\n");
}

TEST(EmailReportLines, ChannelModelsArePairSwapped) {
  Buffers b;
  std::memset(b.array + arr::CH1_BLOCK + chb::MODEL, ' ', chb::MODEL_LEN);
  // Each byte pair is swapped, so eHlo reads as Heol, and the padding blanks are kept.
  std::memcpy(b.array + arr::CH1_BLOCK + chb::MODEL, "eHlo", 4);
  std::memset(b.array + arr::CH2_BLOCK + chb::MODEL, 'Z', chb::MODEL_LEN);
  b.array[arr::CH2_BLOCK + chb::SERIAL] = 'Q';  // the serial number right behind is not shown
  char line[EMAIL_LINE_SIZE];
  email_get_ch_model(decode_unit_state(&b.rec), 1, line);
  // 4 letters and 36 blanks make the 40 bytes of the model field.
  EXPECT_EQ(std::string(line), "    Channel 1:  Heol" + std::string(36, ' ') + "\n");
  email_get_ch_model(decode_unit_state(&b.rec), 2, line);
  EXPECT_EQ(std::string(line), "    Channel 2:  " + std::string(40, 'Z') + "\n");
}

class LastImage : public ::testing::Test {
 protected:
  // tz_ is set before this body runs, because members are initialised first, so the zone is read
  // as UTC.
  LastImage() { tzset(); }
  ~LastImage() override { tzset(); }
  // Opening the stream truncates the file, so each write replaces the whole config.
  void write_config(const std::string &text) { std::ofstream(home_.config_file()) << text; }
  std::string line() {
    char text[EMAIL_LINE_SIZE];
    result_ = email_get_last_image(text);
    return text;
  }

  ScopedEnv tz_{"TZ", "UTC"};
  TempHome home_;
  int result_ = 0;
};

TEST_F(LastImage, TheLastTimeInConfigWins) {
  // Both lines are valid, and the report shows the later one.
  write_config("LAST_IM_TM= 1183421109\nLAST_IM_TM= 1183467600\n");  // the second: 13:00:00 on 3 July 2007
  EXPECT_EQ(line(), "    Last Image Backup:  07/03/2007 1:00:00 PM\n");
  EXPECT_EQ(result_, 0);
  write_config("LAST_IM_TM= 1183421109\n");
  // 46491 seconds earlier is 00:05:09 UTC, which the 12-hour clock shows as 12:05:09 AM.
  EXPECT_EQ(line(), "    Last Image Backup:  07/03/2007 12:05:09 AM\n");
}

TEST_F(LastImage, NoTimeYetAndNoFile) {
  for (const char *none : {"LAST_IM_TM= \n", "LAST_IM_TM= -99999999999\n", "LAST_IM_TM= -1\n"}) {
    // An empty value, a huge negative value and -1 all give None and still return 0.
    write_config(none);  // a time before 1970 is no backup, not year -1199
    EXPECT_EQ(line(), "    Last Image Backup:  None\n") << none;
    EXPECT_EQ(result_, 0);
  }
  std::remove(home_.config_file().c_str());
  EXPECT_EQ(line(), "");
  // With no file at all, the text is empty and the result is -1, so None is kept for a file that
  // is there.
  EXPECT_EQ(result_, -1);
}

TEST(EmailReport, NoUnitGivesTheTimeLineAndTheAccessMessage) {
  char message[EMAIL_MESSAGE_SIZE] = "Test E-mail\n";
  add_status_to_message(nullptr, message);
  const std::string text = message;
  ASSERT_EQ(text.rfind("Test E-mail\nStatus Report at: ", 0), 0u) << text;
  // find gives npos for a missing text, so this fails only when neither ending appears.
  EXPECT_NE(text.find(" AM\n\n"), text.find(" PM\n\n"));  // one of them
  EXPECT_EQ(text.substr(text.size() - std::strlen(UNIT_UNREADABLE_LINE)), UNIT_UNREADABLE_LINE);
}

TEST(EmailReport, AReportThatDoesNotFitIsCutAt9999) {
  char message[EMAIL_MESSAGE_SIZE];
  std::memset(message, 'm', 9990);
  message[9990] = '\0';
  // The bytes past the NUL are not zero, so a length of 9999 shows that the cut wrote its own
  // terminator.
  std::memset(message + 9991, 0x55, sizeof message - 9991);  // nothing may be written past the end
  add_status_to_message(nullptr, message);
  EXPECT_EQ(std::strlen(message), 9999u);
  // 9990 bytes of message leave room for 9 more, so the report stops after its first 9 characters.
  EXPECT_EQ(std::string(message + 9990), "Status Re");
}

}  // namespace
}  // namespace kx7
