// What an alert mail says: the report's own lines stay as they are, and
// after them the verdict and each drive to pull; the "restored" mail's
// subject; the list of changes a mail held down by the hold-down gives.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "home.h"
#include "internal/email-report.h"
#include "mail/email-send.h"
#include "monitor-mail.h"
#include "unit_states.h"

namespace kx7::mon {
namespace {

using test::healthy_unit;
using test::not_identical;
using test::TempHome;
using test::with_channel;

// What the report adds after its "Channel 2:" line.
std::string added_lines(const unit_state &s) {
  // The buffer starts empty and add_unit_lines appends to it, so everything after the Channel 2
  // line is what was added.
  char message[EMAIL_MESSAGE_SIZE] = "";
  add_unit_lines(s, message);
  const std::string text = message;
  const size_t ch2 = text.find("    Channel 2:  ");
  EXPECT_NE(ch2, std::string::npos) << text;
  // If the Channel 2 line were missing, find would return npos and npos + 1 wraps to 0, giving the
  // whole text; the EXPECT_NE above reports that case.
  return text.substr(text.find('\n', ch2) + 1);
}

TEST(AlertMailText, TheUnitsLinesStayAndTheVerdictFollows) {
  TempHome home;  // its config holds no copy time: "Last Image Backup:  None"
  char message[EMAIL_MESSAGE_SIZE] = "";
  // The channel lines keep their padding to a fixed width. A blank line then separates the report
  // from the verdict.
  add_unit_lines(with_channel(healthy_unit(), 2, channel_state::failed), message);
  EXPECT_EQ(std::string(message),
            "Array Status:  IDLE\n"
            "Mirvox Properties:\n"
            "    Array Type:  RAID-1\n"
            "    Serial Number:  00A7C31E5B90D2F4\n"
            "    Firmware Revision:  1.10.2 / 0.20.3\n"
            "    Mirror Status:  DATA IS IDENTICAL\n"
            "    Last Image Backup:  None\n"
            "    Channel 1:  HDX-500A SATA 7200                      \n"
            "    Channel 2:  Zentra ZS500-7K2                        \n"
            "\n"
            "Verdict:  mirror not intact: channel 2 failed\n"
            "    Channel 2 failed:  Zentra ZS500-7K2, serial number ZS7K2B0049913\n");
}

// Each failed or absent channel is named in the verdict and given its own line with model and
// serial. Data that is not identical shows the copy's progress or pause. Outside mirror mode,
// mirror_status is quoted. A healthy unit says "mirror intact", as a restored mail does.
TEST(AlertMailText, AddedLinesForEachState) {
  TempHome home;
  unit_state running = not_identical(healthy_unit());
  running.copy_running = true;
  running.copy_percent = 45;
  unit_state paused = not_identical(healthy_unit());
  paused.copy_paused = true;
  unit_state both = with_channel(with_channel(healthy_unit(), 1, channel_state::absent), 2, channel_state::failed);
  // With both model and serial empty, the line says "no drive" instead of an empty name.
  both.channels[0].model.clear();
  both.channels[0].serial.clear();
  unit_state no_mirror = healthy_unit();
  no_mirror.mirror_mode = false;
  no_mirror.mirror_status = "NOT IN MIRROR MODE";

  const struct {
    const char *name;
    unit_state state;
    const char *added;
  } cases[] = {
      {"failed", with_channel(healthy_unit(), 2, channel_state::failed),
       "\nVerdict:  mirror not intact: channel 2 failed\n"
       "    Channel 2 failed:  Zentra ZS500-7K2, serial number ZS7K2B0049913\n"},
      {"absent", with_channel(healthy_unit(), 1, channel_state::absent),
       "\nVerdict:  mirror not intact: channel 1 absent\n"
       "    Channel 1 absent:  HDX-500A SATA 7200, serial number HX5A07712394\n"},
      {"absent without a drive named, and failed", both,
       "\nVerdict:  mirror not intact: channel 1 absent, channel 2 failed\n"
       "    Channel 1 absent:  no drive\n"
       "    Channel 2 failed:  Zentra ZS500-7K2, serial number ZS7K2B0049913\n"},
      {"not identical", not_identical(healthy_unit()), "\nVerdict:  mirror not intact: DATA NOT IDENTICAL\n"},
      {"not identical, copy running", running,
       "\nVerdict:  mirror not intact: DATA NOT IDENTICAL (mirror copy running, 45% done)\n"},
      {"not identical, copy paused", paused,
       "\nVerdict:  mirror not intact: DATA NOT IDENTICAL (mirror copy paused)\n"},
      {"not in mirror mode", no_mirror, "\nVerdict:  mirror not intact: NOT IN MIRROR MODE\n"},
      {"restored", healthy_unit(), "\nVerdict:  mirror intact\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(added_lines(c.state), c.added);
  }
}

TEST(AlertMailText, TheRestoredMailSaysSoInItsSubject) {
  // Value-initialised, so every text field starts empty before the subject is copied in.
  _email_opts opts{};
  std::strcpy(opts.subject, "Mirror alarm on srv1");
  // The marker goes before the configured subject with one space; an empty marker leaves the
  // subject unchanged.
  EXPECT_EQ(monitor_mail_subject(opts, RESTORED_SUBJECT_MARKER), "[RESTORED] Mirror alarm on srv1");
  EXPECT_EQ(monitor_mail_subject(opts, ""), "Mirror alarm on srv1");
  opts.subject[0] = '\0';  // none set: the default one, marked all the same
  EXPECT_EQ(monitor_mail_subject(opts, RESTORED_SUBJECT_MARKER), "[RESTORED] " + default_email_subject());
}

TEST(AlertMailText, AReportCutAtItsLimitStaysWithinTheMessage) {
  TempHome home;
  // Two 3000-character fields are far more than the room left in the message.
  unit_state s = with_channel(with_channel(healthy_unit(), 1, channel_state::failed), 2, channel_state::failed);
  s.channels[0].model = std::string(3000, 'M');
  s.channels[1].serial = std::string(3000, 'S');
  char message[EMAIL_MESSAGE_SIZE];
  // The buffer is filled with EMAIL_MESSAGE_SIZE - 200 characters and terminated, leaving 199
  // bytes of room.
  std::memset(message, 'x', EMAIL_MESSAGE_SIZE - 200);
  message[EMAIL_MESSAGE_SIZE - 200] = '\0';
  add_unit_lines(s, message);
  // The text is cut so it fills the buffer exactly, EMAIL_MESSAGE_SIZE - 1 characters plus the
  // terminator, and goes no further.
  EXPECT_EQ(std::strlen(message), static_cast<size_t>(EMAIL_MESSAGE_SIZE - 1));
}

}  // namespace
}  // namespace kx7::mon
