#include "mail/email-send.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "../../smtp/smtp.h"
#include "app/app-config.h"
#include "app/data-file.h"
#include "internal/email-message.h"
#include "internal/email-smtp-settings.h"
#include "base/clock.h"
#include "app/app-log.h"

namespace kx7 {

namespace {

constexpr int SMTP_PORT = 25;
constexpr int SMTP_LIMIT_SECONDS = 60;
// The SMTP layer caps a message at 300 s; the child gets a little more to
// load and report before it is killed.
constexpr int CHILD_LIMIT_MS = 330 * 1000;
constexpr int ADDRESS_MAX = 254;
constexpr int REPORT_FD = 3;

constexpr size_t LOGGED_KINDS_MAX = 64;

std::string last_error;
bool log_once = false;

// A failure: its text, and the SMTP layer's code for its kind (0 for the
// checks made here and the layer's own, whose texts are stable).
struct failure {
  int code = 0;
  std::string text;
  // What tells this failure from others: the code when there is one, as
  // the text carries details that change from one try to the next.
  std::string kind() const { return code != 0 ? "code " + std::to_string(code) : text; }
};

// The kinds logged since the last mail went through (log_once).
std::vector<std::string> logged_kinds;

// What the child reports: its failures and the result.
struct delivery {
  int result = EMAIL_CONNECT_FAILED;
  std::vector<failure> errors;
};

struct mail_job {
  std::string server;
  std::string from;
  std::string message;  // as it goes on the wire
  std::vector<std::string> rcpt;
  _smtp_settings settings;
  std::string settings_name;
};

void note_error(delivery *d, std::string text, int code = 0) { d->errors.push_back({code, std::move(text)}); }

bool logged_before(const std::string &kind) {
  for (const std::string &k : logged_kinds)
    if (k == kind) return true;
  if (logged_kinds.size() < LOGGED_KINDS_MAX) logged_kinds.push_back(kind);
  return false;
}

void log_failures(const delivery &d) {
  last_error.clear();
  for (const failure &f : d.errors) {
    if (!last_error.empty()) last_error += "; ";
    last_error += f.text;
    if (log_once && logged_before(f.kind())) continue;
    write_kx7_app_log(EMAIL_ERROR_SOURCE, f.text.c_str());
  }
  if (d.result == EMAIL_SENT && d.errors.empty()) logged_kinds.clear();
}

// ---- the child ----------------------------------------------------------

void report_line(char kind, const char *text) {
  std::string line(1, kind);
  line += ' ';
  for (const char *p = text; *p != '\0'; ++p) line += (static_cast<unsigned char>(*p) < 0x20) ? ' ' : *p;
  line += '\n';
  write_all_fd(REPORT_FD, line);
}

// A failure in the child: its code, a blank, its text.
void report_failure(int code, const char *text) { report_line('E', (std::to_string(code) + " " + text).c_str()); }

// The layer's calls, looked up by name in the loaded library.
struct smtp_calls {
  decltype(&smtp_init) init;
  decltype(&smtp_set_security) set_security;
  decltype(&smtp_connect) connect;
  decltype(&smtp_send_msg) send_msg;
  decltype(&smtp_close) close;
  decltype(&smtp_cleanup) cleanup;
  decltype(&err_str_error) error;
  decltype(&err_code) code;
};

template <typename F>
bool find_call(void *lib, const char *name, F *fn) {
  *fn = reinterpret_cast<F>(dlsym(lib, name));
  return *fn != nullptr;
}

// The layer sits beside the core (in the build tree and installed alike);
// the library path is the fallback.
void *open_layer() {
  Dl_info self{};
  if (dladdr(reinterpret_cast<void *>(&send_email_general), &self) != 0 && self.dli_fname != nullptr) {
    std::string path = self.dli_fname;
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos) {
      path = path.substr(0, slash + 1) + SMTP_LIBRARY_NAME;
      if (void *lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) return lib;
    }
  }
  return dlopen(SMTP_LIBRARY_NAME, RTLD_NOW | RTLD_LOCAL);
}

bool load_layer(smtp_calls *calls) {
  void *lib = open_layer();
  if (lib == nullptr) {
    const char *why = dlerror();
    report_failure(0, (std::string("cannot load the SMTP layer: ") + (why != nullptr ? why : "")).c_str());
    return false;
  }
  const bool found = find_call(lib, "smtp_init", &calls->init) &&
                     find_call(lib, "smtp_set_security", &calls->set_security) &&
                     find_call(lib, "smtp_connect", &calls->connect) &&
                     find_call(lib, "smtp_send_msg", &calls->send_msg) &&
                     find_call(lib, "smtp_close", &calls->close) && find_call(lib, "smtp_cleanup", &calls->cleanup) &&
                     find_call(lib, "err_str_error", &calls->error) && find_call(lib, "err_code", &calls->code);
  if (!found) report_failure(0, "the SMTP layer lacks one of its calls");
  return found;
}

// init, connect, send, close, cleanup: the result as send_email_general
// returns it, each failure reported as it happens.
int run_smtp(const smtp_calls &smtp, const mail_job &job) {
  smtp_conn conn;
  smtp.init(&conn, job.server.c_str(), job.from.c_str(), job.server.c_str(), SMTP_PORT, SMTP_LIMIT_SECONDS);
  const smtp_security security = {job.settings.user, job.settings.password, job.settings.ca_file,
                                  job.settings.verify, job.settings_name.c_str()};
  smtp.set_security(&conn, &security);
  int result = EMAIL_SENT;
  std::vector<const char *> rcpt;
  for (const std::string &r : job.rcpt) rcpt.push_back(r.c_str());
  rcpt.push_back(nullptr);
  if (smtp.connect(&conn) == -1) {
    report_failure(smtp.code(), smtp.error());
    result = EMAIL_CONNECT_FAILED;
  } else if (smtp.send_msg(&conn, job.message.c_str(), rcpt.data()) == -1) {
    report_failure(smtp.code(), smtp.error());
    result = EMAIL_SEND_FAILED;
  } else if (smtp.close(&conn) == -1) {
    report_failure(smtp.code(), smtp.error());  // the message went through all the same
  }
  smtp.cleanup(&conn);
  return result;
}

[[noreturn]] void child_main(const mail_job &job, int report_fd) {
  signal(SIGPIPE, SIG_IGN);  // a server that hangs up is an error, not a death
  if (report_fd != REPORT_FD) {
    dup2(report_fd, REPORT_FD);
    close(report_fd);
  }
  // Nothing of the caller's stays open here: a lock the caller holds (the
  // monitor's) must end with the caller, not with a mail in progress.
  if (close_range(REPORT_FD + 1, ~0U, 0) != 0) {
    const long max = sysconf(_SC_OPEN_MAX);
    for (int fd = REPORT_FD + 1; fd < max; ++fd) close(fd);
  }
  smtp_calls smtp{};
  const int result = load_layer(&smtp) ? run_smtp(smtp, job) : EMAIL_CONNECT_FAILED;
  char line[16];
  std::snprintf(line, sizeof line, "%d", result);
  report_line('R', line);
  _exit(0);
}

// ---- the caller's side -------------------------------------------------

// Takes what the child writes, waiting for more until until_ms (monotonic;
// one look when that has passed): true once the child closed its end.
bool take_report(email_sending *s, long long until_ms) {
  char buf[2048];
  while (!s->whole) {
    const long long left = until_ms - monotonic_ms();
    struct pollfd p = {s->report.get(), POLLIN, 0};
    const int ready = poll(&p, 1, left > 0 ? static_cast<int>(left) : 0);
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) return false;
    if (ready < 0) break;  // poll itself failed: take what came
    const ssize_t n = read(s->report.get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    s->text.append(buf, static_cast<size_t>(n));
  }
  s->whole = true;
  return true;
}

void parse_report(const std::string &text, delivery *d) {
  bool finished = false;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) break;  // a line cut short by a crash
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    if (line.size() < 2) continue;
    if (line[0] == 'E') {
      char *text = nullptr;
      const long code = std::strtol(line.c_str() + 2, &text, 10);
      note_error(d, *text == ' ' ? std::string(text + 1) : std::string(text), static_cast<int>(code));
    }
    if (line[0] == 'R') {
      d->result = std::atoi(line.c_str() + 2);
      finished = true;
    }
  }
  if (!finished) {
    d->result = EMAIL_CONNECT_FAILED;
    note_error(d, "the mail sender ended without a result");
  }
}

// Reaps the child, killing it first when asked; the descriptor goes too.
void end_child(email_sending *s, bool kill_it) {
  if (s->pid <= 0) return;
  if (kill_it) kill(s->pid, SIGKILL);
  while (waitpid(s->pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  s->pid = -1;
  s->report.reset();
}

// The child's report as a result, with why it was cut short when it was.
int conclude(email_sending *s, const char *cut_short) {
  delivery d;
  parse_report(s->text, &d);
  if (cut_short != nullptr) note_error(&d, cut_short);
  log_failures(d);
  return d.result;
}

// Forks the mail child; false with the reason noted when it cannot be.
bool start_child(const mail_job &job, email_sending *s, delivery *d) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    note_error(d, std::string("cannot start the mail sender: ") + std::strerror(errno));
    return false;
  }
  std::fflush(nullptr);  // nothing buffered is written twice
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    child_main(job, fds[1]);
  }
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    note_error(d, std::string("cannot start the mail sender: ") + std::strerror(errno));
    return false;
  }
  s->pid = pid;
  s->report = unique_fd(fds[0]);
  s->text.clear();
  s->whole = false;
  s->deadline_ms = monotonic_ms() + CHILD_LIMIT_MS;
  return true;
}

// The checks made before any connection; false with the reason noted.
bool accept_request(const char *from, const char *const *rcpt, const char *message, mail_job *job, delivery *d) {
  if (rcpt == nullptr || rcpt[0] == nullptr || rcpt[0][0] == '\0') {
    note_error(d, "no recipient address is set; nothing was sent");
    return false;
  }
  job->from = (from != nullptr && from[0] != '\0') ? from : default_sender();
  std::string why = check_mail_address(job->from.c_str());
  if (!why.empty()) {
    note_error(d, "refused sender address: " + why + "; nothing was sent");
    return false;
  }
  for (const char *const *r = rcpt; *r != nullptr; ++r) {
    why = check_mail_address(*r);
    if (!why.empty()) {
      note_error(d, "refused recipient address: " + why + "; nothing was sent");
      return false;
    }
    job->rcpt.emplace_back(*r);
  }
  mail_parts parts;
  if (message == nullptr || !split_message(message, &parts, &why)) {
    note_error(d, "refused message: " + (message == nullptr ? std::string("none given") : why) +
                      "; nothing was sent");
    return false;
  }
  why = check_mail_address(parts.to.c_str());
  if (!why.empty()) {
    note_error(d, "refused To: line: " + why + "; nothing was sent");
    return false;
  }
  job->message = compose_mail(parts, job->from, time(nullptr), make_message_id(mail_host_name()));
  return true;
}

// A text shown in the log: quoted, cut and with control characters made
// visible.
std::string shown(const char *text) {
  std::string out = "\"";
  for (const char *p = text; *p != '\0' && out.size() < 200; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c < 0x20 || c == 0x7f) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    } else {
      out += *p;
    }
  }
  out += '"';
  return out;
}

}  // namespace

std::string default_sender() { return "root@" + mail_host_name(); }

std::string default_email_subject() { return std::string(PRODUCT_NAME) + " status on " + mail_host_name(); }

std::string check_mail_address(const char *address) {
  if (address == nullptr || address[0] == '\0') return "the address is empty";
  const size_t len = strnlen(address, ADDRESS_MAX + 1);
  if (len > static_cast<size_t>(ADDRESS_MAX)) return shown(address) + " is longer than 254 bytes";
  for (size_t i = 0; i < len; ++i) {
    const unsigned char c = static_cast<unsigned char>(address[i]);
    if (c < 0x20 || c == 0x7f) return shown(address) + " holds a control character";
    if (c == '<' || c == '>') return shown(address) + " holds '<' or '>'";
    if (c == ' ') return shown(address) + " holds a blank";
  }
  return "";
}

email_sending::email_sending(email_sending &&other) noexcept
    : pid(other.pid),
      report(std::move(other.report)),
      text(std::move(other.text)),
      deadline_ms(other.deadline_ms),
      whole(other.whole) {
  other.pid = -1;
}

email_sending &email_sending::operator=(email_sending &&other) noexcept {
  if (this != &other) {
    end_child(this, true);
    pid = other.pid;
    report = std::move(other.report);
    text = std::move(other.text);
    deadline_ms = other.deadline_ms;
    whole = other.whole;
    other.pid = -1;
  }
  return *this;
}

email_sending::~email_sending() { end_child(this, true); }

int start_email_general(const char *from, const char *smtp_host, const char *message, const char *const *rcpt,
                        email_sending *out) {
  mail_job job;
  delivery d;
  if (!accept_request(from, rcpt, message, &job, &d)) {
    d.result = EMAIL_SEND_FAILED;
    log_failures(d);
    return d.result;
  }
  job.server = smtp_host != nullptr ? smtp_host : "";
  job.settings_name = smtp_settings_path();
  std::string why;
  if (load_smtp_settings(&job.settings, &why) != 0) {
    note_error(&d, "SMTP settings not used: " + why + "; nothing was sent");
    log_failures(d);
    return d.result;
  }
  const bool started = start_child(job, out, &d);
  explicit_bzero(job.settings.password, sizeof job.settings.password);
  if (started) return 0;
  log_failures(d);
  return d.result;
}

bool read_email_report(email_sending *s) {
  if (s->pid <= 0) return true;
  return take_report(s, monotonic_ms()) || monotonic_ms() >= s->deadline_ms;
}

int finish_email_general(email_sending *s) {
  if (s->pid <= 0) return EMAIL_CONNECT_FAILED;
  const bool in_time = take_report(s, s->deadline_ms);
  end_child(s, !in_time);
  return conclude(s, in_time ? nullptr : "the mail sender took too long and was stopped");
}

int stop_email_general(email_sending *s) {
  if (s->pid <= 0) return EMAIL_CONNECT_FAILED;
  take_report(s, monotonic_ms());
  const bool reported = s->whole;
  end_child(s, true);
  return conclude(s, reported ? nullptr : "the mail sender was stopped before it finished");
}

int email_result(int start_result, email_sending *s) {
  return s->pid > 0 ? finish_email_general(s) : start_result;
}

int send_email_general(const char *from, const char *smtp_host, const char *message, const char *const *rcpt) {
  email_sending sending;
  return email_result(start_email_general(from, smtp_host, message, rcpt, &sending), &sending);
}

const char *last_email_error() { return last_error.c_str(); }

void set_email_error_once(int on) {
  log_once = on != 0;
  logged_kinds.clear();
}

}  // namespace kx7
