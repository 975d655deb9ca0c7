// The message as it goes on the wire: the caller's header split (and the
// subject that would add header lines refused), CR LF everywhere, the
// headers a mail needs, quoted-printable only for over-long lines.
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "internal/email-message.h"
#include "scoped.h"

namespace kx7 {
namespace {

// The text must begin with a To: line and then a Subject: line. The first empty line after them
// ends the header, so a second empty line is the body's first line.
TEST(EmailMessageSplit, TheProgramsHeaderAndWhatIsRefused) {
  mail_parts parts;
  std::string why;
  ASSERT_TRUE(split_message("To: ops@example.com\nSubject: Disk alarm\n\n\nStatus of KX7 unit\n", &parts, &why));
  EXPECT_EQ(parts.to, "ops@example.com");
  EXPECT_EQ(parts.subject, "Disk alarm");
  EXPECT_EQ(parts.body, "\nStatus of KX7 unit\n");  // the second empty line is the body's first

  // An empty subject is accepted, and with no empty line after the header the body is empty.
  ASSERT_TRUE(split_message("To: a@b\nSubject: \n", &parts, &why));
  EXPECT_EQ(parts.subject, "");
  EXPECT_EQ(parts.body, "");

  // Any line before the empty line after Subject, or a CR in it, counts as part of the subject, so
  // a planted Bcc is refused with the reason in why.
  const struct {
    const char *message;
    const char *why;
  } refused[] = {
      {"To: a@b\nSubject: x\nBcc: evil@example.com\n\nbody", "the subject holds a line end"},
      {"To: a@b\nSubject: x\rBcc: evil@example.com\n\nbody", "the subject holds a line end"},
      {"To: a@b\r\nSubject: x\n\nbody", "the recipient holds a line end"},
      {"Subject: x\nTo: a@b\n\nbody", "the message does not begin with a To: and a Subject: line"},
      {"hello", "the message does not begin with a To: and a Subject: line"},
      {"", "the message does not begin with a To: and a Subject: line"},
  };
  for (const auto &r : refused) {
    SCOPED_TRACE(r.message);
    EXPECT_FALSE(split_message(r.message, &parts, &why));
    EXPECT_EQ(why, r.why);
  }
}

TEST(EmailMessageText, EveryLineEndIsCrLf) {
  // LF, CR LF and a lone CR each become one CR LF. Text with no line end is left as it is, and CR
  // followed by CR LF gives two line ends.
  EXPECT_EQ(crlf_lines("a\nb\r\nc\rd\n\n"), "a\r\nb\r\nc\r\nd\r\n\r\n");
  EXPECT_EQ(crlf_lines("no end"), "no end");
  EXPECT_EQ(crlf_lines("\r\r\n"), "\r\n\r\n");
}

TEST(EmailMessageText, QuotedPrintableOnlyForOverlongLines) {
  const std::string limit(998, 'x');
  // 998 characters before the CR LF is the longest line that needs no encoding, and 999 needs it.
  EXPECT_FALSE(has_overlong_line(limit + "\r\nshort\r\n"));
  EXPECT_TRUE(has_overlong_line("short\r\n" + limit + "y"));

  // Hard CR LF breaks stay. = becomes =3D, a space before a line end becomes =20, and each byte
  // above 0x7F becomes =XX, while the tab is left alone.
  EXPECT_EQ(quoted_printable("a=b \r\n\tc\xC3\xA9\r\n"), "a=3Db=20\r\n\tc=C3=A9\r\n");
  // A 2000-byte line and a line of 300 escapes must get soft breaks that keep every line within 76
  // characters, which gives more than 26 lines.
  const std::string encoded = quoted_printable(std::string(2000, 'q') + "\r\n" + std::string(300, '=') + "\r\n");
  size_t start = 0;
  size_t lines = 0;
  while (start < encoded.size()) {
    const size_t end = encoded.find("\r\n", start);
    ASSERT_NE(end, std::string::npos);
    EXPECT_LE(end - start, 76u);
    start = end + 2;
    ++lines;
  }
  EXPECT_GT(lines, 2000u / 76);
  // A soft break never splits an =XX escape.
  EXPECT_EQ(encoded.find("=\r\n3D"), std::string::npos);
  EXPECT_EQ(encoded.find("=3=\r\n"), std::string::npos);
}

TEST(EmailMessageText, HeaderValuesThatAreNotPlainAsciiAreEncoded) {
  // Plain ASCII stays as it is, and UTF-8 bytes give a base64 encoded word. A value too long for
  // one line is encoded and folded with CR LF and a space before each further word, keeping the
  // first line under 998.
  EXPECT_EQ(header_text("Subject", "Disk alarm"), "Disk alarm");
  EXPECT_EQ(header_text("Subject", "Sp\xC3\xBClung"), "=?UTF-8?B?U3DDvGx1bmc=?=");
  const std::string folded = header_text("Subject", std::string(995, 'a'));
  EXPECT_NE(folded.find("\r\n =?UTF-8?B?"), std::string::npos);
  EXPECT_LT(folded.find("\r\n"), 998u);
}

TEST(EmailMessageDate, EnglishNamesAndTheNumericZone) {
  // 3 July 2007 00:05:09 UTC.
  const time_t when = 1183421109;
  {
    test::ScopedEnv tz("TZ", "UTC");
    // tzset after each TZ change makes the C library read the new zone. The cases give a zero
    // offset, a negative one with minutes where the date falls back a day, and a positive one.
    tzset();
    EXPECT_EQ(rfc5322_date(when), "Tue, 03 Jul 2007 00:05:09 +0000");
  }
  {
    test::ScopedEnv tz("TZ", "America/St_Johns");  // -02:30 in summer
    tzset();
    EXPECT_EQ(rfc5322_date(when), "Mon, 02 Jul 2007 21:35:09 -0230");
  }
  {
    test::ScopedEnv tz("TZ", "Asia/Kolkata");
    tzset();
    EXPECT_EQ(rfc5322_date(when), "Tue, 03 Jul 2007 05:35:09 +0530");
  }
  // Rereads TZ once the blocks have ended, so the library's zone follows TZ as it stands now.
  tzset();
}

TEST(EmailMessageCompose, HeadersInOrderThenTheBody) {
  mail_parts parts{"ops@example.com", "Disk alarm", "\nline one\nline two\n"};
  test::ScopedEnv tz("TZ", "UTC");
  tzset();
  // The sender, time and Message-ID come from the caller, so the whole text is exact. The headers
  // come in fixed order, every line ends in CR LF, and the encoding is 8bit when no line is
  // over-long.
  const std::string mail = compose_mail(parts, "root@srv1", 1183421109, "<1.2.3@srv1>");
  tzset();
  EXPECT_EQ(mail,
            "To: ops@example.com\r\n"
            "Subject: Disk alarm\r\n"
            "From: root@srv1\r\n"
            "Date: Tue, 03 Jul 2007 00:05:09 +0000\r\n"
            "Message-ID: <1.2.3@srv1>\r\n"
            "MIME-Version: 1.0\r\n"
            "Content-Type: text/plain; charset=UTF-8\r\n"
            "Content-Transfer-Encoding: 8bit\r\n"
            "\r\n"
            "\r\nline one\r\nline two\r\n");
  // A 1200-byte body line passes 998, so the transfer encoding switches to quoted-printable.
  parts.body = std::string(1200, 'z') + "\n";
  EXPECT_NE(compose_mail(parts, "root@srv1", 0, "<x@y>").find("Content-Transfer-Encoding: quoted-printable\r\n"),
            std::string::npos);
}

TEST(EmailMessageIds, HostNameAndMessageId) {
  // The host name is non-empty and holds only letters, digits, dots and hyphens. Two ids made in a
  // row differ, and each has the form <...@host>.
  const std::string host = mail_host_name();
  EXPECT_FALSE(host.empty());
  EXPECT_EQ(host.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-"),
            std::string::npos);
  const std::string a = make_message_id(host);
  const std::string b = make_message_id(host);
  EXPECT_NE(a, b);
  EXPECT_EQ(a.front(), '<');
  EXPECT_EQ(a.back(), '>');
  EXPECT_NE(a.find("@" + host + ">"), std::string::npos);
}

}  // namespace
}  // namespace kx7
