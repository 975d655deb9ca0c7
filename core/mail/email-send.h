// The one path by which every mail of the programs leaves: status mails,
// log files and test mails all go through send_email_general.
//
// The SMTP layer (libkx7smtp, on libcurl and its TLS stack) is never loaded
// into the calling program: each message is handed to a short-lived child
// process that loads the layer with dlopen, sends, reports back through a
// pipe and ends. A hang or crash in mail code cannot stop the caller (the
// child is killed after 330 s), and the monitor's resident memory never
// holds libcurl. The library is looked for beside the core's own file (where
// the build puts it and the installation copies it), then on the library path.
#pragma once

#include <sys/types.h>

#include <string>

#include "base/unique-fd.h"

namespace kx7 {

constexpr int EMAIL_SENT = 0;
constexpr int EMAIL_CONNECT_FAILED = -2;  // no connection, or refused before connecting
constexpr int EMAIL_SEND_FAILED = -3;     // the message was not accepted, or not sendable
constexpr const char *EMAIL_ERROR_SOURCE = "Email error";

// Sends one message built as "To: ...\nSubject: ...\n\n" and a body, from
// `from` (root@<this host> when empty) through smtp_host (host[:port] or
// [v6]:port) to the recipients (a list ended by a null entry; the programs
// pass one, the To: address). Before anything is sent it refuses, logging
// the reason under "Email error": no recipient, an address holding a
// control character, '<', '>' or a blank, a subject holding CR or LF, and
// an SMTP settings file open to other users. Every failure is written to
// the application log under "Email error". 0, -2 or -3.
int send_email_general(const char *from, const char *smtp_host, const char *message, const char *const *rcpt);

// The same sending path in two halves, for a caller with an event loop of
// its own (the GUI) that must not block while a slow server answers: the
// child is started, the caller waits on its report pipe as it likes, then
// the finish reaps the child and gives the result.
struct email_sending {
  pid_t pid = -1;            // the mail child; -1 when none runs
  unique_fd report;          // read end of the pipe the child reports through
  std::string text;          // what it has reported so far
  long long deadline_ms = 0; // monotonic time past which it is stopped
  bool whole = false;        // it closed its end: the report is complete

  email_sending() = default;
  email_sending(email_sending &&other) noexcept;
  email_sending &operator=(email_sending &&other) noexcept;
  // A child still running is killed and reaped: none is left behind.
  ~email_sending();
};

// Checks the request as send_email_general does and starts the mail child:
// 0 with out->pid and out->report set, or the result of a request refused
// before any child (-2 or -3, already logged) with no child.
int start_email_general(const char *from, const char *smtp_host, const char *message, const char *const *rcpt,
                        email_sending *out);
// Takes what the child has reported so far without waiting: true once the
// report is whole or the child's time is up, so that finishing will not wait.
bool read_email_report(email_sending *s);
// Waits (poll, bounded by the child's time) for the rest of the report,
// reaps the child, killing it when past its time, and logs the failures as
// send_email_general does. 0, -2 or -3.
int finish_email_general(email_sending *s);
// Kills and reaps the child at once (its caller is going away); the mail
// counts as sent only if the child had reported so. 0, -2 or -3, logged.
int stop_email_general(email_sending *s);
// The result of a start: the finish when a child runs, else the start's own.
int email_result(int start_result, email_sending *s);

// The failures of the last send_email_general, joined by "; " ("" when it
// went through cleanly): for front ends that show why a test mail failed.
const char *last_email_error();

// With on, each kind of failure is logged once until a mail goes through
// (the monitor's retries): failures of the SMTP layer are told apart by its
// error code, not by their texts, which carry changing details.
void set_email_error_once(int on);

// "root@<this host>": the sender when none is set.
std::string default_sender();
// The subject when none is set: names the product and this host.
std::string default_email_subject();

// The address rule applied to the sender and each recipient: empty when
// usable, else why not.
std::string check_mail_address(const char *address);

}  // namespace kx7
