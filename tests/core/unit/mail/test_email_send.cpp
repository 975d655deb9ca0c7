// send_email_general's checks before any connection (header and command
// injection, an SMTP settings file open to others), its logging, and the
// 0600 SMTP settings file. What reaches a real server is tested against one
// in tests/smtp.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>

#include "mail/email-report.h"
#include "mail/email-send.h"
#include "internal/email-smtp-settings.h"
#include "home.h"
#include "loopback.h"
#include "text.h"

namespace kx7 {
namespace {

using test::TempHome;

// Each case gets its own home and a loopback server; the destructor turns once-only error logging
// off again so it does not carry into later cases.
class EmailSend : public ::testing::Test {
 protected:
  ~EmailSend() override { set_email_error_once(0); }
  int send(const char *from, const char *message, const char *rcpt) {
    // The recipient list ends with a null pointer.
    const char *list[] = {rcpt, nullptr};
    return send_email_general(from, server_.host().c_str(), message, list);
  }
  // Counts how often the text occurs in the application log, which grows across the calls within
  // one case.
  int count(const std::string &text) const { return test::count_of(home_.app_log(), text); }

  TempHome home_;
  // A listening port; connected() tells whether any connection was ever made.
  test::LoopbackPort server_{test::LoopbackPort::Mode::listening};
};

// Every refusal must return EMAIL_SEND_FAILED, log exactly one error line with its reason, leave
// that reason in last_email_error, and never connect.
TEST_F(EmailSend, InjectionIsRefusedBeforeAnyConnection) {
  const char *const ok_message = "To: ops@example.com\nSubject: s\n\nbody\n";
  const struct {
    const char *name;
    const char *from;
    const char *message;
    const char *rcpt;
    const char *logged;
  } cases[] = {
      {"no recipient", "", "To: \nSubject: s\n\nbody\n", "", "no recipient address is set"},
      {"CR LF in the recipient", "", "To: ops@example.com\nSubject: s\n\n",
       "ops@example.com\r\nRCPT TO:<evil@example.com>", "holds a control character"},
      {"CR in the recipient", "", ok_message, "ops@example.com\rx", "holds a control character"},
      {"angle bracket", "", ok_message, "ops@example.com>", "holds '<' or '>'"},
      {"blank", "", ok_message, "ops @example.com", "holds a blank"},
      {"control character in the sender", "kx7@example.com\x01", ok_message, "ops@example.com",
       "refused sender address"},
      {"LF in the subject", "", "To: ops@example.com\nSubject: s\nBcc: evil@example.com\n\nbody", "ops@example.com",
       "the subject holds a line end"},
      {"CR in the subject", "", "To: ops@example.com\nSubject: s\rBcc: evil@example.com\n\nbody", "ops@example.com",
       "the subject holds a line end"},
      {"no header", "", "just a body", "ops@example.com", "does not begin with a To: and a Subject: line"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Counts are taken before each case because the log keeps the lines of earlier cases.
    const int before = count("Email error: ");
    const int before_reason = count(c.logged);
    EXPECT_EQ(send(c.from, c.message, c.rcpt), EMAIL_SEND_FAILED);
    EXPECT_EQ(count("Email error: "), before + 1);
    EXPECT_EQ(count(c.logged), before_reason + 1);
    EXPECT_NE(std::string(last_email_error()).find(c.logged), std::string::npos);
    EXPECT_FALSE(server_.connected());
  }
}

TEST_F(EmailSend, AStatusMailWithALineEndInTheSubjectIsRefused) {
  // A null unit is passed, and the subject given to the status mail is checked like any other
  // subject.
  EXPECT_EQ(send_email_kx7_status(nullptr, "", "ops@example.com", server_.host().c_str(),
                                  "Alarm\nBcc: evil@example.com", STATUS_OPENING),
            EMAIL_SEND_FAILED);
  EXPECT_EQ(count("the subject holds a line end"), 1);
  EXPECT_FALSE(server_.connected());
}

TEST_F(EmailSend, ASettingsFileOpenToOthersIsNotUsed) {
  const std::string path = home_.data_dir() + "/smtp-settings";
  std::ofstream(path) << "SMTP_USER=kx7\nSMTP_PASSWORD=secret\n";
  chmod(path.c_str(), 0644);
  // A settings file open to others gives a connect failure, not a send failure, and no connection
  // is made.
  EXPECT_EQ(send("", "To: ops@example.com\nSubject: s\n\nbody\n", "ops@example.com"), EMAIL_CONNECT_FAILED);
  EXPECT_EQ(count("make it mode 0600 (chmod 600 " + path + ")"), 1);
  EXPECT_FALSE(server_.connected());
}

// In once-only mode a failure repeated right after itself is logged once; per the comment below,
// it is also not logged again after a different failure comes between.
TEST_F(EmailSend, EachDistinctFailureOnceWhenAsked) {
  set_email_error_once(1);
  for (int i = 0; i < 3; ++i) send("", "To: \nSubject: s\n\n", "");
  send("", "To: a@b\nSubject: s\n\n", "a b");
  send("", "To: \nSubject: s\n\n", "");
  EXPECT_EQ(count("no recipient address is set"), 1);  // not again after a different one
  EXPECT_EQ(count("holds a blank"), 1);
  set_email_error_once(0);
  send("", "To: \nSubject: s\n\n", "");
  // With the mode off, the same failure is logged again.
  EXPECT_EQ(count("no recipient address is set"), 2);
}

TEST_F(EmailSend, AServerThatCannotBeReachedIsAConnectFailure) {
  // The child process loads the SMTP layer and reports libcurl's reason.
  const test::LoopbackPort port(test::LoopbackPort::Mode::closed);
  // A reference into port, which lives to the end of the case.
  const std::string &closed = port.host();
  const char *rcpt[] = {"ops@example.com", nullptr};
  EXPECT_EQ(send_email_general("", closed.c_str(), "To: ops@example.com\nSubject: s\n\nbody\n", rcpt),
            EMAIL_CONNECT_FAILED);
  // The line names the host and libcurl's reason, and no second error line is written.
  EXPECT_EQ(count("Email error: " + closed + ": Couldn't connect to server"), 1) << home_.app_log();
  EXPECT_EQ(count("Email error: "), 1);
}

// The halves a front end with its own event loop uses: the child runs
// until finished, stopped or dropped, and is reaped in every case.
TEST_F(EmailSend, TheTwoHalvesAlwaysReapTheirChild) {
  const char *rcpt[] = {"ops@example.com", nullptr};
  const char *message = "To: ops@example.com\nSubject: s\n\nbody\n";
  // waitpid gives ECHILD once the process is no longer an unreaped child of this process.
  const auto reaped = [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) == -1 && errno == ECHILD; };

  // A server that never greets: the report stays open until the child is stopped.
  email_sending silent;
  ASSERT_EQ(start_email_general("", server_.host().c_str(), message, rcpt, &silent), 0);
  const pid_t first = silent.pid;
  ASSERT_GT(first, 0);
  EXPECT_TRUE(silent.report.valid());
  // The server never greets, so the report is not whole yet.
  EXPECT_FALSE(read_email_report(&silent));
  // Stopping reaps the child, clears pid to -1 and counts as a connect failure.
  EXPECT_EQ(stop_email_general(&silent), EMAIL_CONNECT_FAILED);
  EXPECT_EQ(silent.pid, -1);
  EXPECT_TRUE(reaped(first));
  EXPECT_EQ(count("Email error: the mail sender was stopped before it finished"), 1);

  pid_t dropped = -1;
  {
    email_sending s;
    ASSERT_EQ(start_email_general("", server_.host().c_str(), message, rcpt, &s), 0);
    dropped = s.pid;
  }
  // Leaving the scope destroys s, which must reap the child it started.
  EXPECT_TRUE(reaped(dropped));

  // A refused connection: the pipe says when the report is whole.
  const test::LoopbackPort port(test::LoopbackPort::Mode::closed);
  email_sending refused;
  ASSERT_EQ(start_email_general("", port.host().c_str(), message, rcpt, &refused), 0);
  struct pollfd p = {refused.report.get(), POLLIN, 0};
  while (!read_email_report(&refused)) ASSERT_EQ(poll(&p, 1, 60000), 1);
  const pid_t third = refused.pid;
  // finish_email_general reaps the child and returns the result the child reported.
  EXPECT_EQ(finish_email_general(&refused), EMAIL_CONNECT_FAILED);
  EXPECT_TRUE(reaped(third));
  EXPECT_EQ(count("Email error: " + port.host() + ": Couldn't connect to server"), 1) << home_.app_log();

  // Refused before any child: the start's own result.
  email_sending none;
  const char *nobody[] = {"", nullptr};
  // An empty recipient is refused before any child exists, so pid stays -1.
  const int result = start_email_general("", server_.host().c_str(), message, nobody, &none);
  EXPECT_EQ(result, EMAIL_SEND_FAILED);
  EXPECT_EQ(none.pid, -1);
  // email_result passes a failed start's own result through.
  EXPECT_EQ(email_result(result, &none), EMAIL_SEND_FAILED);
}

TEST(SmtpSettings, ParseKeysCommentsAndLimits) {
  _smtp_settings s;
  std::string why;
  // CRLF line ends, comment lines, unknown keys and lines without '=' are all accepted.
  ASSERT_TRUE(parse_smtp_settings("# relay\r\nSMTP_USER=kx7\r\nSMTP_PASSWORD= two words \n"
                                  "SMTP_CA_FILE= /etc/ca.pem \nSMTP_TLS_VERIFY=no\nOTHER=1\nnonsense\n",
                                  &s, &why));
  EXPECT_STREQ(s.user, "kx7");
  // The password keeps its blanks, while the CA file path is trimmed.
  EXPECT_STREQ(s.password, " two words ");  // taken as written
  EXPECT_STREQ(s.ca_file, "/etc/ca.pem");
  EXPECT_EQ(s.verify, 0);
  ASSERT_TRUE(parse_smtp_settings("SMTP_TLS_VERIFY=yes\n", &s, &why));
  EXPECT_EQ(s.verify, 1);
  // Each parse starts from the defaults, so the earlier user does not survive.
  EXPECT_STREQ(s.user, "");
  EXPECT_FALSE(parse_smtp_settings("SMTP_PASSWORD=" + std::string(256, 'p') + "\n", &s, &why));
  // 255 bytes is the most a value may hold.
  EXPECT_EQ(why, "SMTP_PASSWORD is longer than 255 bytes");
}

TEST(SmtpSettings, SavedMode0600AndRefusedWhenOpenToOthers) {
  TempHome home;
  _smtp_settings s;
  std::string why;
  // A missing file is no error and gives the defaults, with verification on.
  ASSERT_EQ(load_smtp_settings(&s, &why), 0);  // no file: defaults
  EXPECT_EQ(s.verify, 1);
  std::snprintf(s.user, sizeof s.user, "kx7");
  std::snprintf(s.password, sizeof s.password, "secret");
  s.verify = 0;
  ASSERT_EQ(save_smtp_settings(&s), 0);
  const std::string path = home.data_dir() + "/smtp-settings";
  struct stat st{};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // Only the permission bits are compared, and they must be exactly 0600.
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  _smtp_settings loaded;
  ASSERT_EQ(load_smtp_settings(&loaded, &why), 0) << why;
  EXPECT_STREQ(loaded.password, "secret");
  EXPECT_EQ(loaded.verify, 0);

  chmod(path.c_str(), 0640);
  EXPECT_EQ(load_smtp_settings(&loaded, &why), -1);
  EXPECT_NE(why.find("mode 0640"), std::string::npos);
  // A refused file leaves the output cleared, not half-filled.
  EXPECT_STREQ(loaded.password, "");  // nothing of a refused file is used

  std::snprintf(s.password, sizeof s.password, "a\nSMTP_TLS_VERIFY=no");
  // A line end in a value would write a second key into the file, so saving is refused.
  EXPECT_EQ(save_smtp_settings(&s), -1);
}

}  // namespace
}  // namespace kx7
