// The message as it goes on the wire. Callers hand send_email_general the
// text the programs have always built ("To: ...\nSubject: ...\n\n" and the
// body); this turns it into a proper Internet message: the header lines a
// mail needs, CR LF line ends everywhere, and quoted-printable only when a
// body line is longer than SMTP allows.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

namespace kx7 {

constexpr size_t SMTP_LINE_MAX = 998;  // bytes of a line, without its CR LF

struct mail_parts {
  std::string to;       // the "To:" value
  std::string subject;  // the "Subject:" value
  std::string body;     // everything after the empty line that ends the header
};

// Splits a caller's message. false, with *why, when it does not begin with
// exactly a "To:" and a "Subject:" line followed by an empty line, or a
// header line holds a CR: a subject with a line end in it would otherwise
// add header lines of its own.
bool split_message(std::string_view message, mail_parts *parts, std::string *why);

// This machine's name as used in mail (letters, digits, dots and hyphens
// only; "localhost" when it has none).
std::string mail_host_name();
// RFC 5322 date with fixed English day and month names and the numeric zone.
std::string rfc5322_date(time_t when);
std::string make_message_id(const std::string &host);
// Every line end (LF, CR LF or a lone CR) as CR LF.
std::string crlf_lines(std::string_view text);
// True when a line of CR LF text is longer than SMTP_LINE_MAX bytes.
bool has_overlong_line(std::string_view crlf_text);
// Quoted-printable (RFC 2045) of CR LF text, lines of at most 76 characters.
std::string quoted_printable(std::string_view crlf_text);
// A header value as it may be written: unchanged when it is printable ASCII
// and fits a line, else RFC 2047 encoded words folded onto several lines.
std::string header_text(std::string_view name, std::string_view value);

// The whole message: To, Subject, From, Date, Message-ID, MIME-Version,
// Content-Type and Content-Transfer-Encoding, an empty line, the body.
std::string compose_mail(const mail_parts &parts, const std::string &from, time_t when,
                         const std::string &message_id);

}  // namespace kx7
