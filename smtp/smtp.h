/* libkx7smtp: the SMTP client layer, on libcurl. The only caller is the
 * core's send_email_general, which loads this library with dlopen in a
 * short-lived child process, so that no resident program ever maps libcurl
 * or its TLS stack. The names below are what it looks up.
 *
 * For each message, on one record the caller owns:
 *   smtp_init -> [smtp_set_security] -> smtp_connect -> smtp_send_msg ->
 *   smtp_close, and smtp_cleanup exactly once on every path.
 * Each call that can fail returns -1 and leaves a text for err_str_error().
 */
#ifndef KX7_SMTP_H
#define KX7_SMTP_H

#ifdef __cplusplus
extern "C" {
#endif

#define SMTP_TEXT_MAX 1100
#define SMTP_ERROR_MAX 1024
#define SMTP_LIBRARY_NAME "libkx7smtp.so"

/* What the separate settings file adds: credentials, the CA file that signs
 * an internal relay's certificate, or no verification at all. Texts are
 * copied by smtp_set_security; empty means not set. */
struct smtp_security {
  const char *user;
  const char *password;
  const char *ca_file;
  int verify;                 /* 0: the relay's certificate is not checked */
  const char *settings_name;  /* named in the hint after a verification failure */
};

/* The connection record: plain data, kept by the caller (local storage). */
struct smtp_conn {
  void *curl;  /* the libcurl handle while connected */
  void *rcpt;  /* the recipient list handed to libcurl */
  char url[SMTP_TEXT_MAX + 32];
  char server[SMTP_TEXT_MAX];  /* host[:port] as given, for error texts */
  char from[SMTP_TEXT_MAX];
  char user[256];
  char password[256];
  char ca_file[4096];
  char settings_name[4096];
  char setup_error[SMTP_ERROR_MAX];  /* why smtp_init refused the server */
  int verify;
  int limit_seconds;     /* connect and stall limit */
  long long started_ms;  /* monotonic start of smtp_connect: the overall cap runs from here */
  const char *body;      /* the message being uploaded */
  unsigned long body_len;
  unsigned long body_sent;
  char server_reply[256];  /* the server's last reply line, for error texts */
};

/* host is "name", "name:port", "a.b.c.d:port" or "[v6]:port"; a port in the
 * text wins over `port`. Port 465 means TLS from the start; any other port
 * STARTTLS when the server offers it. limit_seconds bounds the connect and
 * any stall (at least 1; the whole message is capped at 300 s). The second
 * host text is accepted for the interface's sake and names nothing else. */
int smtp_init(struct smtp_conn *conn, const char *host, const char *from, const char *host_again, int port,
              int limit_seconds);
int smtp_set_security(struct smtp_conn *conn, const struct smtp_security *security);
/* Greeting, EHLO, STARTTLS and authentication: -1 when the server cannot
 * be reached or refuses us. */
int smtp_connect(struct smtp_conn *conn);
/* The message goes out as given (CR LF line ends expected); rcpt is a list
 * of addresses ended by a null entry. -1 when it was not accepted. */
int smtp_send_msg(struct smtp_conn *conn, const char *message, const char *const *rcpt);
/* QUIT: -1 when the connection did not end cleanly. */
int smtp_close(struct smtp_conn *conn);
/* Frees everything and wipes the credentials from the record. */
void smtp_cleanup(struct smtp_conn *conn);
/* The last failure of any call, in one line. */
const char *err_str_error(void);
/* The kind of the last failure, for telling one failure from another when
 * the text carries details that change (libcurl's "after N ms"): libcurl's
 * result code times 1000 plus the server's three-digit reply (0 when it
 * sent none); 0 when the layer refused by a check of its own, whose text is
 * the same each time. */
int err_code(void);

#ifdef __cplusplus
}
#endif

#endif
