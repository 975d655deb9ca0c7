// The firmware information file and the names taken from the server.
#include <gtest/gtest.h>

#include <string>

#include "firmware/ftp-functions.h"
#include "internal/ftp-functions.h"

namespace kx7 {
namespace {

// Passes the text as a pointer and a byte count, so the parser sees exactly text.size() bytes, and
// returns the filled record by value so each case gets its own.
ftp_hex_file_t parse(const std::string &text) {
  ftp_hex_file_t rec;
  parse_txt_text(text.data(), text.size(), &rec);
  return rec;
}

// Each key sits on its own line with its value on the next, and the title line is no key. The same
// values must come out with LF ends, with CR LF ends, and with CR LF text whose final CR LF is cut
// off, where the last value runs to the end of the text.
TEST(InfoFile, CrLfAndLfReadTheSame) {
  const std::string lf = "Title line\nHexFileName\nMirvox0110_U.hex\nUpgradeVersion\n1.10.2\n"
                         "HexFileDate\n03/14/2006\nHexFileSize\n1662688\n";
  std::string crlf;
  // Builds the CR LF copy by writing CR LF for each LF and copying every other character as it is.
  for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  for (const std::string &text : {lf, crlf, crlf.substr(0, crlf.size() - 2)}) {
    const ftp_hex_file_t rec = parse(text);
    EXPECT_STREQ(rec.hex_file_name, "Mirvox0110_U.hex");
    EXPECT_STREQ(rec.upgrade_version, "1.10.2");
    EXPECT_STREQ(rec.hex_file_date, "03/14/2006");
    EXPECT_EQ(rec.hex_file_size, 1662688);
  }
}

// The size keeps its leading digits (123abc gives 123), is 0 without any, and stops at INT32_MAX
// instead of wrapping. A key line must match exactly, so a trailing blank stops it being a key,
// and a key with no line after it gives nothing. A later key overwrites an earlier one. The
// version loses its control bytes and is cut to 20 characters, while the name keeps every byte for
// a later check.
TEST(InfoFile, ValuesAsTheyStand) {
  struct {
    const char *name;
    std::string text;
    const char *file, *version;
    int32_t size;
  } cases[] = {
      {"digits then letters", "HexFileSize\n123abc\n", "", "", 123},
      {"no leading digits", "HexFileSize\n abc\n", "", "", 0},
      {"size held at 32 bits", "HexFileSize\n99999999999\n", "", "", INT32_MAX},
      {"later key wins, any order", "UpgradeVersion\n1\nHexFileName\na.hex\nUpgradeVersion\n2\n", "a.hex", "2", 0},
      {"key with trailing blank is no key", "HexFileName \nb.hex\n", "", "", 0},
      {"key as last line", "HexFileName\n", "", "", 0},
      {"version without control characters", "UpgradeVersion\n1.\x1b[2J2\x07\n", "", "1.[2J2", 0},
      {"version cut to 20", "UpgradeVersion\n" + std::string(30, '9') + "\n", "", "99999999999999999999", 0},
      {"name kept raw for checking", "HexFileName\n../x\x01.hex\n", "../x\x01.hex", "", 0},
  };
  for (const auto &c : cases) {
    // Labels any failure below with the case's name.
    SCOPED_TRACE(c.name);
    const ftp_hex_file_t rec = parse(c.text);
    EXPECT_STREQ(rec.hex_file_name, c.file);
    EXPECT_STREQ(rec.upgrade_version, c.version);
    EXPECT_EQ(rec.hex_file_size, c.size);
  }
  // A 1500-byte name comes back as exactly 1000 bytes, so the parser cuts the name at that length.
  EXPECT_EQ(std::string(parse("HexFileName\n" + std::string(1500, 'n') + "\n").hex_file_name).size(), 1000u);
}

// The name depends on both arguments: 10 gives different names with 1 and with 15, and a pair with
// no name, such as 12 and 1, gives nullptr.
TEST(InfoFile, NameByArrayTypeAndVariant) {
  EXPECT_STREQ(info_file_name(10, 1), "MirvoxTxt.txt");
  EXPECT_STREQ(info_file_name(10, 15), "BayvokTxt.txt");
  EXPECT_STREQ(info_file_name(11, 15), "KopvaneTxt.txt");
  EXPECT_STREQ(info_file_name(14, 0), "ReplunTxt.txt");
  EXPECT_EQ(info_file_name(12, 1), nullptr);
}

// Names may hold spaces and dots, and may be all dots if there are more than two. Refused are the
// empty name, . and .., any name with a slash, and any name with a control byte such as newline,
// DEL or tab.
TEST(InfoFile, OnlyPlainNamesAreFetched) {
  for (const char *good : {"Mirvox0110_U.hex", "a b.hex", "...", "x..y"}) EXPECT_TRUE(is_plain_file_name(good)) << good;
  for (const char *bad : {"", ".", "..", "../etc/passwd", "dir/x.hex", "/abs", "x\n.hex", "x\x7f", "\t"})
    EXPECT_FALSE(is_plain_file_name(bad)) << bad;
}

}  // namespace
}  // namespace kx7

namespace kx7 {
namespace {

// The ftp client's verbose output as it ends a transfer (tnftp exits 0
// in every one of these), fed whole and a byte at a time.
TEST(FtpReplies, OnlyASuccessAfterTheOpeningReplyIsAComplete) {
  // The setup replies include successes (230, 200, 229), yet none counts, because none follows an
  // opening reply of the transfer.
  const std::string start =
      "Connected to 127.0.0.1.\n220 ready.\n331 Username ok, send password.\n230 Login successful.\n"
      "Remote system type is UNIX.\n200 Type set to: Binary.\n"
      "local: /h/.download-x remote: fw.hex\n229 Entering extended passive mode (|||4000|).\n";
  const struct {
    const char *name;
    std::string output;
    bool complete;
  } cases[] = {
      {"complete", start + "150 File status okay.\n226 Transfer complete.\n3000 bytes received in 00:00\n"
                           "221 Goodbye.\n", true},
      {"multi-line success", start + "125 Data connection open.\n226-Some text\n226 Transfer complete.\n", true},
      {"aborted", start + "125 Data connection already open.\n426 Connection closed; transfer aborted.\n"
                          "30000 bytes received in 00:00\n221 Goodbye.\n", false},
      {"stalled", start + "125 Data connection already open.\n\nftp: transfer aborted because stalled for 3 sec.\n"
                          "421 Service not available, remote server timed out.\n", false},
      {"refused", start + "550 No such file or directory.\n221 Goodbye.\n", false},
      {"a byte count that looks like a reply", start + "150 Opening.\n100 bytes received in 00:00\n", false},
      {"nothing", "", false},
  };
  // Each output is fed once in a single call and once a byte per call, so the scanner must carry a
  // part-read line across calls and give the same answer both ways.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ftp_reply_scan whole;
    whole.feed(c.output.data(), c.output.size());
    EXPECT_EQ(whole.completed(), c.complete);
    ftp_reply_scan bytes;
    for (char ch : c.output) bytes.feed(&ch, 1);
    EXPECT_EQ(bytes.completed(), c.complete);
  }
}

}  // namespace
}  // namespace kx7
