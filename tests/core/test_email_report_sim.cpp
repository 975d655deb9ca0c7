// The status report against the simulator: the lines in order, read fresh
// from the unit, and an unanswered read never reported as data.
#include <gtest/gtest.h>

#include <string>

#include "mail/email-report.h"
#include "home.h"
#include "record.h"
#include "sim_process.h"

namespace kx7 {
namespace {

using test::SimProcess;
using test::TempHome;

// The simulator is built before the temporary home because members are constructed in declaration
// order and home_ takes sim_. The record is set up for the command-file transport only after both
// exist.
class EmailReportSim : public ::testing::Test {
 protected:
  EmailReportSim() : home_(sim_) { test::init_record(dev_, sim_, TRANSPORT_FILE); }
  std::string report() {
    // The buffer starts empty, and add_status_to_message writes the report into it. The returned
    // string runs up to the first NUL.
    char message[EMAIL_MESSAGE_SIZE] = "";
    add_status_to_message(&dev_, message);
    return message;
  }

  SimProcess sim_;
  TempHome home_;
  _kx7info dev_;
};

TEST_F(EmailReportSim, TheLinesInOrderReadFreshFromTheUnit) {
  sim_.ctl("field data_identical 0");
  sim_.ctl("field array_status 7");
  const std::string text = report();
  // Only the text after the first blank line is compared, so whatever comes before it is left
  // unchecked.
  const size_t body = text.find("\n\n");
  ASSERT_NE(body, std::string::npos);
  EXPECT_EQ(text.substr(body + 2),
            "Array Status:  REBUILD IS PENDING\n"
            "Mirvox Properties:\n"
            "    Array Type:  RAID-1\n"
            "    Serial Number:  00A7C31E5B90D2F4\n"
            "    Firmware Revision:  1.10.2 / 0.20.3\n"
            "    Mirror Status:  DATA NOT IDENTICAL\n"
            "    Last Image Backup:  None\n"
            "    Channel 1:  HDX-500A SATA 7200                      \n"
            "    Channel 2:  Zentra ZS500-7K2                        \n"
            "\n"
            "Verdict:  mirror not intact: DATA NOT IDENTICAL (mirror copy pending)\n");
  // Exactly two commands reach the simulator, the configuration read and then the array read, so
  // both are taken from the unit during this report.
  const auto got = sim_.received();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].sub, BUFF_CONFIG);
  EXPECT_EQ(got[1].sub, BUFF_ARRAY);
}

TEST_F(EmailReportSim, AnUnansweredReadIsNeverReportedAsData) {
  // Each fault runs after "fault clear", so none carries over into the next. The whole body must
  // then equal UNIT_UNREADABLE_LINE, with no field values.
  for (const char *fault : {"fault noanswer 0 only 4 2", "fault refuse 9 0 only 4 0"}) {
    SCOPED_TRACE(fault);
    sim_.ctl("fault clear");
    sim_.ctl(fault);
    const std::string text = report();
    EXPECT_EQ(text.substr(text.find("\n\n") + 2), UNIT_UNREADABLE_LINE);
  }
}

}  // namespace
}  // namespace kx7
