// Mailing a log file: every result of send_log_email that comes before or
// instead of a delivery, and the message it hands the sending path. What a
// real server receives is tested end to end (tests/e2e/test_email_screens.py).
#include "mail/log-mail.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "internal/email-message.h"
#include "mail/email-send.h"
#include "home.h"
#include "loopback.h"
#include "internal/log-mail.h"

namespace kx7 {
namespace {

using test::TempHome;

class LogMail : public ::testing::Test {
 protected:
  std::string opts_path() const { return home_.data_dir() + "/email-opts"; }
  std::string log_path(log_id id) const { return home_.logs_dir() + "/" + log_file_names[id]; }
  void write_options(const std::string &to) {
    std::ofstream(opts_path()) << "TO= " << to << "\nFROM= kx7@example.com\nSMTP= " << server_.host()
                               << "\nSUBJECT= NA\nINTERVAL_VALUES= 1 0 12 0 0 \n";
  }

  TempHome home_;
  // Refuses connections: any attempt to deliver shows as
  // EMAIL_CONNECT_FAILED, so every other result proves none was made.
  test::LoopbackPort server_{test::LoopbackPort::Mode::closed};
};

TEST_F(LogMail, ResultsBeforeAndInsteadOfDelivery) {
  namespace fs = std::filesystem;
  const std::string event = log_path(LOG_EVENT);
  const struct {
    const char *name;
    std::function<void()> prepare;
    int result;
  } cases[] = {
      {"options unreadable", [&] {
         fs::remove(opts_path());
         fs::create_directory(opts_path());
         std::ofstream(event) << "Log Cleared at now\n";
       }, LOG_MAIL_NO_OPTIONS},
      {"never viewed", [] {}, LOG_MAIL_NO_FILE},
      {"a link at the log's name", [&] {
         std::ofstream(home_.path() + "/elsewhere") << "x\n";
         fs::create_symlink(home_.path() + "/elsewhere", event);
       }, LOG_MAIL_UNREADABLE},
      {"a FIFO at the log's name", [&] { mkfifo(event.c_str(), 0600); }, LOG_MAIL_UNREADABLE},
      {"a directory at the log's name", [&] { fs::create_directory(event); }, LOG_MAIL_UNREADABLE},
      {"too large to mail", [&] {
         std::ofstream{event};
         fs::resize_file(event, LOG_MAIL_MAX_BYTES + 1);  // sparse: costs no disk
       }, LOG_MAIL_NO_MEMORY},
      {"no recipient set", [&] {
         write_options("NA");
         std::ofstream(event) << "Log Cleared at now\n";
       }, EMAIL_SEND_FAILED},
      {"server down", [&] { std::ofstream(event) << "Log Cleared at now\n"; }, EMAIL_CONNECT_FAILED},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(opts_path());
    fs::remove_all(event);
    write_options("ops@example.com");
    c.prepare();
    EXPECT_EQ(send_log_email(LOG_EVENT), c.result);
  }
}

TEST_F(LogMail, TheApplicationLogIsMailedToo) {
  // Its file always exists once anything was logged; a refused connection
  // shows that it got as far as the server.
  write_options("ops@example.com");
  std::ofstream(log_path(LOG_APPLICATION)) << "01/02/2024 1:02:03 PM  KX7 console: started\n";
  EXPECT_EQ(send_log_email(LOG_APPLICATION), EMAIL_CONNECT_FAILED);
  EXPECT_NE(home_.app_log().find("Email error: " + server_.host() + ": Couldn't connect to server"),
            std::string::npos)
      << home_.app_log();
}

TEST(LogMailMessage, ALongRecipientLeavesTheHeaderWhole) {
  const std::string to = std::string(1200, 'a') + "@example.com";
  const std::string contents = "Contents of Event Log Buffer at Mon Jan  1 00:00:00 2024\n\n\tline\n";
  const std::string message = log_mail_message(to, LOG_EVENT, contents);
  EXPECT_EQ(message, "To: " + to + "\nSubject: Contents of log file \"kx7_event.log\"\n\n\n" + contents);
  mail_parts parts;
  std::string why;
  ASSERT_TRUE(split_message(message, &parts, &why)) << why;
  EXPECT_EQ(parts.to, to);
  EXPECT_EQ(parts.subject, "Contents of log file \"kx7_event.log\"");
  EXPECT_EQ(parts.body, "\n" + contents);
  // An empty file: the header and two empty lines only.
  EXPECT_EQ(log_mail_message("ops@example.com", LOG_WRITE, ""),
            "To: ops@example.com\nSubject: Contents of log file \"kx7_write.log\"\n\n\n");
}

// The application-log line of each failure, once for every front end; the
// sending path's own failures and success write none.
TEST(LogMailFailure, OneLineForEachFailureTheSendingPathDidNotLog) {
  const struct {
    int result;
    const char *line;
  } cases[] = {
      {LOG_MAIL_NO_OPTIONS, "Unable to read email options for sending log"},
      {LOG_MAIL_NO_FILE, "Unable to locate log file"},
      {LOG_MAIL_NO_MEMORY, "Unable to allocate sufficient memory to send log file"},
      {LOG_MAIL_UNREADABLE, "Unable to open log file"},
      {EMAIL_CONNECT_FAILED, nullptr},
      {EMAIL_SEND_FAILED, nullptr},
      {0, nullptr},
      {-99, nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.result);
    const TempHome home;
    const char *line = log_mail_failure_line(c.result);
    EXPECT_STREQ(line, c.line);
    write_log_mail_failure("KX7 console", c.result);
    if (c.line == nullptr)
      EXPECT_EQ(home.app_log(), "");
    else
      EXPECT_NE(home.app_log().find(std::string("KX7 console: ") + c.line + "\n"), std::string::npos)
          << home.app_log();
  }
}

}  // namespace
}  // namespace kx7
