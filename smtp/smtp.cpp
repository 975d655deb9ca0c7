// The SMTP client layer on libcurl. libcurl runs a whole SMTP transaction
// per transfer; the calls map onto transfers that share one connection:
// smtp_connect performs a NOOP (greeting, EHLO, STARTTLS, AUTH, NOOP), so a
// server that cannot be reached is told apart from one that refuses the
// message; smtp_send_msg performs MAIL, RCPT and DATA on the connection left
// open; smtp_close sends QUIT and reports how the server took it.
#include "smtp.h"

#include <curl/curl.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

// Counted from started_ms, which smtp_connect sets, so the connect, the message and QUIT share one
// 300 000 ms budget; perform gives libcurl only what is left of it.
constexpr long long OVERALL_LIMIT_MS = 300 * 1000;  // one message, everything included
constexpr int DEFAULT_LIMIT_SECONDS = 60;
constexpr int IMPLICIT_TLS_PORT = 465;

// Process-wide, not per record: each failure overwrites both, and a call that succeeds leaves the
// previous failure's text and code in place.
char last_error[SMTP_ERROR_MAX];
int last_code = 0;

[[gnu::format(printf, 1, 2)]] void set_error(const char *format, ...) {
  // Checks that refuse on their own report code 0; set_transfer_error sets its code only after
  // calling this, because this reset would otherwise wipe it.
  last_code = 0;
  va_list args;
  va_start(args, format);
  std::vsnprintf(last_error, sizeof last_error, format, args);
  va_end(args);
  // One line for the log: control characters (a server's CR LF) become blanks.
  for (char *p = last_error; *p != '\0'; ++p)
    if (static_cast<unsigned char>(*p) < 0x20 || *p == 0x7f) *p = ' ';
}

// CLOCK_MONOTONIC does not jump when the wall clock is changed, so elapsed times stay right; e.g.
// 12 s and 345 678 901 ns give 12345 ms.
long long monotonic_ms() {
  struct timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// A null source becomes an empty text, and snprintf truncates to size - 1 characters while always
// terminating.
void copy_text(char *dst, size_t size, const char *src) { std::snprintf(dst, size, "%s", src != nullptr ? src : ""); }

bool is_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
         c == '_';
}

// Hex digits, colons and dots, which covers IPv6 forms that end in a dotted IPv4 part.
bool is_v6_char(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' || c == '.';
}

// Digits 1..65535 only.
bool parse_port(const char *text, int *port) {
  // At most five digits keeps value below 100000, so the sum cannot overflow; "0" and "70000" pass
  // the digit loop but fail the range check.
  if (*text == '\0' || std::strlen(text) > 5) return false;
  int value = 0;
  for (const char *p = text; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return false;
    value = value * 10 + (*p - '0');
  }
  if (value < 1 || value > 65535) return false;
  *port = value;
  return true;
}

// host[:port] or [v6][:port] into the URL libcurl is given; a text that
// could carry anything else into the URL (a path, credentials, blanks) is
// refused. false with setup_error set.
bool build_url(smtp_conn *conn, const char *host, int port) {
  char name[SMTP_TEXT_MAX];
  const char *port_text = nullptr;
  // name is a working copy that the bracket and colon branches cut in place; host stays intact for
  // the error texts.
  copy_text(name, sizeof name, host);
  if (name[0] == '\0') {
    copy_text(conn->setup_error, sizeof conn->setup_error, "no SMTP server is set");
    return false;
  }
  if (name[0] == '[') {
    char *close = std::strchr(name, ']');
    // Needs at least one character between the brackets and nothing after ']' but the end or a
    // port; "[]" and "[::1]x" fail.
    bool ok = close != nullptr && close > name + 1 && (close[1] == '\0' || close[1] == ':');
    for (const char *p = name + 1; ok && p < close; ++p) ok = is_v6_char(*p);
    if (ok && close[1] == ':') port_text = close + 2;
    // Cuts just after ']' so the brackets stay in name, as a URL needs for an IPv6 host:
    // "[::1]:465" yields name "[::1]" and port text "465".
    if (ok) close[1] = '\0';
    if (!ok) {
      std::snprintf(conn->setup_error, sizeof conn->setup_error, "invalid SMTP server \"%.200s\"", host);
      return false;
    }
  } else {
    // Only the first colon splits, so "a:b:c" leaves port text "b:c", which parse_port refuses.
    char *colon = std::strchr(name, ':');
    if (colon != nullptr) {
      *colon = '\0';
      port_text = colon + 1;
    }
    bool ok = name[0] != '\0';
    for (const char *p = name; ok && *p != '\0'; ++p) ok = is_name_char(*p);
    if (!ok) {
      std::snprintf(conn->setup_error, sizeof conn->setup_error,
                    "invalid SMTP server \"%.200s\" (host, host:port or [IPv6 address]:port)", host);
      return false;
    }
  }
  // A port in the text replaces the argument; with none, the argument stands.
  if (port_text != nullptr && !parse_port(port_text, &port)) {
    std::snprintf(conn->setup_error, sizeof conn->setup_error, "invalid port in SMTP server \"%.200s\"", host);
    return false;
  }
  // An argument port out of range, such as 0, falls back to 25.
  if (port < 1 || port > 65535) port = 25;
  std::snprintf(conn->url, sizeof conn->url, "%s://%s:%d", port == IMPLICIT_TLS_PORT ? "smtps" : "smtp", name, port);
  return true;
}

// An address goes between < and > on a command line: nothing may end the
// line or the brackets early.
bool address_is_safe(const char *address) {
  if (address == nullptr || address[0] == '\0') return false;
  for (const char *p = address; *p != '\0'; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    // 0x21 is the first printable character after the blank, so blanks, CR, LF, other controls and
    // DEL are refused along with the brackets.
    if (c < 0x21 || c == 0x7f || c == '<' || c == '>') return false;
  }
  return true;
}

// Reply data libcurl hands on is dropped; returning the full size tells libcurl it was taken, as
// anything less ends the transfer with an error.
size_t discard_output(char *, size_t size, size_t count, void *) { return size * count; }

size_t read_body(char *buffer, size_t size, size_t count, void *data) {
  auto *conn = static_cast<smtp_conn *>(data);
  const size_t room = size * count;
  // body_sent never passes body_len, so left cannot wrap; once everything is sent n is 0, which
  // libcurl takes as the end of the upload.
  const size_t left = conn->body_len - conn->body_sent;
  const size_t n = left < room ? left : room;
  std::memcpy(buffer, conn->body + conn->body_sent, n);
  conn->body_sent += n;
  return n;
}

// Keeps the server's last error reply (4xx or 5xx) for the error text; the
// QUIT that follows a failure must not hide it.
int watch_replies(CURL *, curl_infotype type, char *data, size_t size, void *user) {
  // With CURLOPT_VERBOSE on, server reply lines arrive as CURLINFO_HEADER_IN; only lines starting
  // 4 or 5 are kept, so a later 2xx line in the same transfer does not overwrite them. The
  // callback must return 0.
  if (type != CURLINFO_HEADER_IN || size == 0 || (data[0] != '4' && data[0] != '5')) return 0;
  auto *conn = static_cast<smtp_conn *>(user);
  // At most 255 bytes plus the terminator, then trailing CR and LF are trimmed so the text stays
  // on one line.
  size_t n = size < sizeof conn->server_reply - 1 ? size : sizeof conn->server_reply - 1;
  while (n > 0 && (data[n - 1] == '\r' || data[n - 1] == '\n')) --n;
  std::memcpy(conn->server_reply, data, n);
  conn->server_reply[n] = '\0';
  return 0;
}

// The three digits a server reply begins with, 0 when there are none.
int reply_code(const char *reply) {
  // Stops at the first non-digit, so an empty or short reply ends at its terminator; "451 try
  // later" gives 451.
  for (int i = 0; i < 3; ++i)
    if (reply[i] < '0' || reply[i] > '9') return 0;
  return (reply[0] - '0') * 100 + (reply[1] - '0') * 10 + (reply[2] - '0');
}

bool verification_failed(CURLcode rc) {
  return rc == CURLE_PEER_FAILED_VERIFICATION || rc == CURLE_SSL_CACERT_BADFILE;
}

void set_transfer_error(const smtp_conn *conn, CURLcode rc, const char *detail) {
  char said[300] = "";
  // After a verification failure the hint takes the place of the server's words.
  if (conn->server_reply[0] != '\0' && !verification_failed(rc))
    std::snprintf(said, sizeof said, " (server said: %s)", conn->server_reply);
  char hint[4400] = "";
  if (verification_failed(rc))
    std::snprintf(hint, sizeof hint,
                  "; the server's certificate could not be verified: name the CA certificate that signs it with "
                  "SMTP_CA_FILE=, or for an internal relay set SMTP_TLS_VERIFY=no, in %s",
                  conn->settings_name[0] != '\0' ? conn->settings_name : "the SMTP settings file");
  else if (rc == CURLE_USE_SSL_FAILED && conn->user[0] != '\0')
    std::snprintf(hint, sizeof hint, "; credentials are only sent over TLS and the server offers no STARTTLS");
  set_error("%s: %s%s%s%s%s", conn->server, curl_easy_strerror(rc), detail[0] != '\0' ? ": " : "", detail, said,
            hint);
  // e.g. a result code of 67 with a kept reply starting "535" gives 67535; with no 4xx or 5xx
  // reply kept, the code is the result times 1000.
  last_code = static_cast<int>(rc) * 1000 + reply_code(conn->server_reply);
}

// One transfer on the connection, within what is left of the overall cap.
int perform(smtp_conn *conn) {
  CURL *curl = static_cast<CURL *>(conn->curl);
  // e.g. a start 250 000 ms ago leaves a 50 000 ms timeout for this transfer; a spent budget fails
  // before any traffic.
  const long long left = OVERALL_LIMIT_MS - (monotonic_ms() - conn->started_ms);
  if (left <= 0) {
    set_error("%s: gave up, the 300 s allowed for one message are spent", conn->server);
    return -1;
  }
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(left));
  char detail[CURL_ERROR_SIZE] = "";
  // detail lives in this stack frame, so libcurl is pointed at it only for this transfer and unset
  // right after.
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, detail);
  // Cleared so a failure is not blamed on a reply kept from an earlier transfer.
  conn->server_reply[0] = '\0';
  const CURLcode rc = curl_easy_perform(curl);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
  if (rc == CURLE_OK) return 0;
  set_transfer_error(conn, rc, detail);
  return -1;
}

void set_common_options(smtp_conn *conn) {
  CURL *curl = static_cast<CURL *>(conn->curl);
  // limit bounds the connect, each wait for a server reply, and any stall: below 1 byte/s for
  // limit seconds aborts the transfer.
  const long limit = conn->limit_seconds;
  curl_easy_setopt(curl, CURLOPT_URL, conn->url);
  // Keeps libcurl to the two SMTP schemes whatever the URL holds.
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, limit);
  curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, limit);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, limit);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, discard_output);
  // libcurl calls the debug function only with verbose on, and that function is what feeds
  // watch_replies.
  curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
  curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, watch_replies);
  curl_easy_setopt(curl, CURLOPT_DEBUGDATA, conn);
  // STARTTLS whenever the server offers it; credentials never in the clear.
  curl_easy_setopt(curl, CURLOPT_USE_SSL, conn->user[0] != '\0' ? CURLUSESSL_ALL : CURLUSESSL_TRY);
  // Verification stays on unless smtp_set_security turned it off; the value 2 also checks the
  // certificate's name against the host.
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, conn->verify ? 1L : 0L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, conn->verify ? 2L : 0L);
  if (conn->ca_file[0] != '\0') curl_easy_setopt(curl, CURLOPT_CAINFO, conn->ca_file);
  if (conn->user[0] != '\0') {
    curl_easy_setopt(curl, CURLOPT_USERNAME, conn->user);
    curl_easy_setopt(curl, CURLOPT_PASSWORD, conn->password);
  }
}

bool global_init() {
  static bool done = false;
  // done stays false after a failed init, so the next connect tries again; once it succeeds the
  // process keeps it.
  if (!done) done = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return done;
}

}  // namespace

extern "C" {

int smtp_init(smtp_conn *conn, const char *host, const char *from, const char *, int port, int limit_seconds) {
  if (conn == nullptr) return -1;
  // Zeroing first leaves curl and rcpt null and every text empty, so smtp_cleanup and smtp_connect
  // can rely on the record even after a refusal here.
  std::memset(conn, 0, sizeof *conn);
  conn->verify = 1;
  conn->limit_seconds = limit_seconds > 0 ? limit_seconds : DEFAULT_LIMIT_SECONDS;
  copy_text(conn->server, sizeof conn->server, host);
  copy_text(conn->from, sizeof conn->from, from);
  if (!build_url(conn, host, port)) {
    // setup_error also stays in the record, so a later smtp_connect refuses with the same text.
    set_error("%s", conn->setup_error);
    return -1;
  }
  return 0;
}

int smtp_set_security(smtp_conn *conn, const smtp_security *security) {
  if (conn == nullptr || security == nullptr) return -1;
  copy_text(conn->user, sizeof conn->user, security->user);
  copy_text(conn->password, sizeof conn->password, security->password);
  copy_text(conn->ca_file, sizeof conn->ca_file, security->ca_file);
  copy_text(conn->settings_name, sizeof conn->settings_name, security->settings_name);
  conn->verify = security->verify ? 1 : 0;
  return 0;
}

int smtp_connect(smtp_conn *conn) {
  if (conn == nullptr) return -1;
  if (conn->setup_error[0] != '\0') {
    set_error("%s", conn->setup_error);
    return -1;
  }
  // conn->curl is assigned inside the test, so the handle stays in the record for smtp_cleanup
  // even when the transfer below fails.
  if (!global_init() || (conn->curl = curl_easy_init()) == nullptr) {
    set_error("%s: the SMTP library could not be initialised", conn->server);
    return -1;
  }
  conn->started_ms = monotonic_ms();
  set_common_options(conn);
  // The custom request makes this transfer a NOOP: greeting, EHLO, STARTTLS and login run without
  // any mail, so an unreachable or refusing server fails here.
  curl_easy_setopt(static_cast<CURL *>(conn->curl), CURLOPT_CUSTOMREQUEST, "NOOP");
  return perform(conn);
}

int smtp_send_msg(smtp_conn *conn, const char *message, const char *const *rcpt) {
  if (conn == nullptr || conn->curl == nullptr || message == nullptr || rcpt == nullptr || rcpt[0] == nullptr) {
    set_error("nothing to send, or not connected");
    return -1;
  }
  if (!address_is_safe(conn->from)) {
    set_error("refused sender address \"%.200s\"", conn->from);
    return -1;
  }
  curl_slist *list = nullptr;
  // Every address is checked before the previous list is replaced; on a refusal the partial list
  // is freed and conn->rcpt is left as it was.
  for (const char *const *r = rcpt; *r != nullptr; ++r) {
    if (!address_is_safe(*r)) {
      curl_slist_free_all(list);
      set_error("refused recipient address \"%.200s\"", *r);
      return -1;
    }
    list = curl_slist_append(list, *r);
  }
  curl_slist_free_all(static_cast<curl_slist *>(conn->rcpt));
  // Kept in the record because libcurl reads the list during the transfer; it is freed on the next
  // send or in smtp_cleanup.
  conn->rcpt = list;
  // Only the pointer is kept: message must stay valid until this call returns, since read_body
  // copies from it during perform.
  conn->body = message;
  conn->body_len = std::strlen(message);
  conn->body_sent = 0;
  CURL *curl = static_cast<CURL *>(conn->curl);
  // Clears the NOOP set by smtp_connect, so libcurl runs MAIL, RCPT and DATA.
  curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, nullptr);
  curl_easy_setopt(curl, CURLOPT_MAIL_FROM, conn->from);
  curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, list);
  curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(curl, CURLOPT_READFUNCTION, read_body);
  curl_easy_setopt(curl, CURLOPT_READDATA, conn);
  curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(conn->body_len));
  return perform(conn);
}

int smtp_close(smtp_conn *conn) {
  if (conn == nullptr || conn->curl == nullptr) {
    set_error("not connected");
    return -1;
  }
  CURL *curl = static_cast<CURL *>(conn->curl);
  // Upload and recipients are turned off so the QUIT transfer sends no message and names no one.
  curl_easy_setopt(curl, CURLOPT_UPLOAD, 0L);
  curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, nullptr);
  curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "QUIT");
  return perform(conn);
}

void smtp_cleanup(smtp_conn *conn) {
  if (conn == nullptr) return;
  if (conn->curl != nullptr) curl_easy_cleanup(static_cast<CURL *>(conn->curl));
  // curl_slist_free_all does nothing with null, so a record that never sent is handled too.
  curl_slist_free_all(static_cast<curl_slist *>(conn->rcpt));
  conn->curl = nullptr;
  conn->rcpt = nullptr;
  conn->body = nullptr;
  // explicit_bzero is not optimised away as a plain memset of a record about to die may be.
  explicit_bzero(conn->user, sizeof conn->user);
  explicit_bzero(conn->password, sizeof conn->password);
}

// The text of the most recent failure of any call, shared by every record in the process.
const char *err_str_error(void) { return last_error; }

int err_code(void) { return last_code; }

}  // extern "C"
