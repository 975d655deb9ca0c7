/*
 * Turns a caller's text of a To line, a Subject line, a blank line and a body into a complete mail
 * message. split_message checks and splits that text, and compose_mail builds the headers and the
 * body from the parts. compose_mail converts the body to CRLF line ends, and if any line is then
 * longer than SMTP_LINE_MAX the whole body goes quoted-printable instead of 8bit. A subject that
 * is too long, or holds bytes outside printable ASCII, becomes UTF-8 base64 encoded words cut on
 * character boundaries. rfc5322_date fills the Date header, and mail_host_name and make_message_id
 * give a host name and an id that a caller can pass in.
 */
#include "internal/email-message.h"

#include <sys/random.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "base/text.h"

namespace kx7 {

namespace {

// The quoted-printable line limit, counted without the CRLF; a soft break's '=' counts toward it.
constexpr size_t QP_LINE_MAX = 76;
constexpr size_t ENCODED_WORD_BYTES = 45;  // raw bytes per word: 60 base64 characters
constexpr const char *DAY_NAMES[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char *MONTH_NAMES[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// One header line of the caller's text: after `name` and one optional blank.
bool take_header(std::string_view &rest, std::string_view name, std::string *value) {
  // The name must match at the very start of rest. A match consumes the line and its '\n', or all
  // of rest when no '\n' follows: rest "To: a@b\nSubject: x" with name "To:" gives "a@b" and
  // leaves "Subject: x". A CR before the '\n' stays in the value.
  if (rest.substr(0, name.size()) != name) return false;
  size_t end = rest.find('\n');
  if (end == std::string_view::npos) end = rest.size();
  std::string_view text = rest.substr(name.size(), end - name.size());
  if (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  value->assign(text);
  rest.remove_prefix(end < rest.size() ? end + 1 : end);
  return true;
}

// Tab, control bytes and every byte from 0x7f up count as not plain, so they force encoding.
bool is_plain_header_char(unsigned char c) { return c >= 0x20 && c < 0x7f; }

std::string base64(std::string_view bytes) {
  static const char table[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t i = 0;
  // Each full group of three bytes gives four characters, reading the 24-bit value six bits at a
  // time from the top.
  for (; i + 2 < bytes.size(); i += 3) {
    const uint32_t v = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8 |
                       static_cast<unsigned char>(bytes[i + 2]);
    for (int shift = 18; shift >= 0; shift -= 6) out += table[(v >> shift) & 63];
  }
  // One or two leftover bytes give two or three characters, padded with '=' to four: the single
  // byte 0x4D gives "TQ==".
  if (i < bytes.size()) {
    uint32_t v = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += table[(v >> 18) & 63];
    out += table[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? table[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

// At most max bytes, not ending inside a UTF-8 sequence (unless one alone
// is longer, which only broken text has).
size_t utf8_chunk(std::string_view text, size_t max) {
  const size_t n = utf8_prefix_length(text, max);
  // Falling back to max bytes keeps header_text's loop moving when no whole prefix is found.
  return n > 0 ? n : max;
}

}  // namespace

// Anything after the blank line is taken as the body, unchanged. On false, why holds the reason
// and parts may already hold the To or Subject text.
bool split_message(std::string_view message, mail_parts *parts, std::string *why) {
  std::string_view rest = message;
  if (!take_header(rest, "To:", &parts->to) || !take_header(rest, "Subject:", &parts->subject)) {
    *why = "the message does not begin with a To: and a Subject: line";
    return false;
  }
  // take_header keeps a CR that comes before the '\n', so a CR here means the line ended in CRLF
  // or held a stray CR.
  if (parts->to.find('\r') != std::string::npos) {
    *why = "the recipient holds a line end";
    return false;
  }
  // More header lines after the subject, or a CR inside it, can only come
  // from a line end in the subject text.
  if (parts->subject.find('\r') != std::string::npos || (!rest.empty() && rest.front() != '\n')) {
    *why = "the subject holds a line end";
    return false;
  }
  // Drops the '\n' of the blank line; with nothing after it the body is empty.
  if (!rest.empty()) rest.remove_prefix(1);
  parts->body.assign(rest);
  return true;
}

std::string mail_host_name() {
  char name[256] = "";
  // One byte is held back so the name stays terminated even when gethostname truncates it; on
  // failure the name is empty.
  if (gethostname(name, sizeof name - 1) != 0) name[0] = '\0';
  for (const char *p = name; *p != '\0'; ++p) {
    const char c = *p;
    // Any character other than letters, digits, '.' and '-' rejects the whole name in favour of
    // localhost.
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
    if (!ok) return "localhost";
  }
  return name[0] != '\0' ? name : "localhost";
}

std::string rfc5322_date(time_t when) {
  struct tm t{};
  // If local time cannot be worked out, UTC is used instead and the zone prints as +0000.
  if (localtime_r(&when, &t) == nullptr) gmtime_r(&when, &t);
  // The offset in minutes, printed as hours and minutes: -300 gives "-0500".
  const long offset = t.tm_gmtoff / 60;
  const long magnitude = offset < 0 ? -offset : offset;
  char text[64];
  std::snprintf(text, sizeof text, "%s, %02d %s %04ld %02d:%02d:%02d %c%02ld%02ld", DAY_NAMES[t.tm_wday % 7],
                t.tm_mday, MONTH_NAMES[t.tm_mon % 12], 1900L + t.tm_year, t.tm_hour, t.tm_min, t.tm_sec,
                offset < 0 ? '-' : '+', magnitude / 60, magnitude % 60);
  return text;
}

std::string make_message_id(const std::string &host) {
  uint64_t nonce = 0;
  // If getrandom fails or gives fewer than eight bytes without blocking, the nonce falls back to a
  // stack address mixed with clock().
  if (getrandom(&nonce, sizeof nonce, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof nonce))
    nonce = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&nonce)) ^ static_cast<uint64_t>(clock());
  char text[400];
  std::snprintf(text, sizeof text, "<%lld.%d.%016llx@%s>", static_cast<long long>(time(nullptr)),
                static_cast<int>(getpid()), static_cast<unsigned long long>(nonce), host.c_str());
  return text;
}

// Lone CRs, lone LFs and CRLF pairs each become one CRLF: "a\rb\nc\r\n" gives "a\r\nb\r\nc\r\n".
std::string crlf_lines(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r') {
      out += "\r\n";
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      out += "\r\n";
    } else {
      out += c;
    }
  }
  return out;
}

bool has_overlong_line(std::string_view crlf_text) {
  size_t start = 0;
  // Using <= also checks the empty piece after a final CRLF; start then passes the size and the
  // loop ends.
  while (start <= crlf_text.size()) {
    size_t end = crlf_text.find("\r\n", start);
    if (end == std::string_view::npos) end = crlf_text.size();
    if (end - start > SMTP_LINE_MAX) return true;
    start = end + 2;
  }
  return false;
}

// Encodes each CRLF line on its own and keeps the hard CRLFs. Printable ASCII other than '='
// passes through, and so does a space or tab unless it ends the line. Every other byte becomes
// =XX, so 0xC3 becomes "=C3".
std::string quoted_printable(std::string_view crlf_text) {
  std::string out;
  size_t start = 0;
  while (start < crlf_text.size()) {
    size_t end = crlf_text.find("\r\n", start);
    const bool has_end = end != std::string_view::npos;
    if (!has_end) end = crlf_text.size();
    size_t column = 0;
    for (size_t i = start; i < end; ++i) {
      const unsigned char c = static_cast<unsigned char>(crlf_text[i]);
      const bool last = i + 1 == end;
      char token[4];
      if ((c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !last)) {
        token[0] = static_cast<char>(c);
        token[1] = '\0';
      } else {
        std::snprintf(token, sizeof token, "=%02X", c);
      }
      const size_t len = std::strlen(token);
      // Room for the soft break's '=' unless this token ends the line.
      if (column + len > (last ? QP_LINE_MAX : QP_LINE_MAX - 1)) {
        out += "=\r\n";
        column = 0;
      }
      out += token;
      column += len;
    }
    if (has_end) out += "\r\n";
    // Without a final CRLF the loop ends after this line.
    start = has_end ? end + 2 : end;
  }
  return out;
}

std::string header_text(std::string_view name, std::string_view value) {
  // The value goes out unchanged only when "Name: value" fits SMTP_LINE_MAX and every byte is
  // plain. Otherwise it is cut into encoded words of at most 45 raw bytes: 100 bytes of non-ASCII
  // text give words of about 45, 45 and 10 bytes.
  bool plain = name.size() + 2 + value.size() <= SMTP_LINE_MAX;
  for (const char c : value) plain = plain && is_plain_header_char(static_cast<unsigned char>(c));
  if (plain) return std::string(value);
  std::string out;
  while (!value.empty()) {
    const size_t n = utf8_chunk(value, ENCODED_WORD_BYTES);
    // A continuation line starting with a blank folds into the same header.
    if (!out.empty()) out += "\r\n ";
    out += "=?UTF-8?B?" + base64(value.substr(0, n)) + "?=";
    value.remove_prefix(n);
  }
  return out;
}

std::string compose_mail(const mail_parts &parts, const std::string &from, time_t when,
                         const std::string &message_id) {
  // The body is converted first because the choice between 8bit and quoted-printable depends on
  // its CRLF line lengths.
  const std::string body = crlf_lines(parts.body);
  const bool qp = has_overlong_line(body);
  std::string out;
  out += "To: " + parts.to + "\r\n";
  out += "Subject: " + header_text("Subject", parts.subject) + "\r\n";
  out += "From: " + from + "\r\n";
  out += "Date: " + rfc5322_date(when) + "\r\n";
  out += "Message-ID: " + message_id + "\r\n";
  out += "MIME-Version: 1.0\r\n";
  out += "Content-Type: text/plain; charset=UTF-8\r\n";
  out += std::string("Content-Transfer-Encoding: ") + (qp ? "quoted-printable" : "8bit") + "\r\n";
  out += "\r\n";
  out += qp ? quoted_printable(body) : body;
  return out;
}

}  // namespace kx7
