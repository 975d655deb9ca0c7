/*
 * Formats each message as an RFC 3164 datagram and sends it over a new nonblocking Unix datagram
 * socket on every call. send_syslog picks the socket path, builds the datagram with the current
 * time and pid, and sends it. It then passes the result to a failure spell, so that only the start
 * of a run of failures reaches the application log.
 */
#include "syslog.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/app-log.h"
#include "base/text.h"
#include "base/unique-fd.h"
#include "failure-spell.h"
#include "source.h"

namespace kx7::mon {

namespace {

constexpr const char *MONTHS[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

failure_spell delivery_failures;

const char *socket_path() {
  const char *path = std::getenv("KX7_SYSLOG_SOCKET");
  // An empty KX7_SYSLOG_SOCKET counts as unset.
  return path != nullptr && path[0] != '\0' ? path : DEFAULT_SYSLOG_SOCKET;
}

// The RFC 3164 header: PRI, then the time stamp with the day padded by a blank.
std::string header(syslog_severity severity, time_t now, pid_t pid) {
  struct tm t{};
  localtime_r(&now, &t);
  // PRI is the facility times 8 plus the severity: daemon (3) with err (3) gives <27>.
  const int pri = SYSLOG_FACILITY_DAEMON * 8 + static_cast<int>(severity);
  char text[96];
  std::snprintf(text, sizeof text, "<%d>%s %2d %02d:%02d:%02d %s[%d]: ", pri, MONTHS[t.tm_mon % 12], t.tm_mday,
                t.tm_hour, t.tm_min, t.tm_sec, SYSLOG_IDENTITY, static_cast<int>(pid));
  return text;
}

std::string printable(const char *message) {
  std::string out(message != nullptr ? message : "");
  for (char &c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
  return out;
}

// 0 sent, else the errno of the failure.
int send_datagram(const char *path, const std::string &datagram) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // The path and its terminating zero must both fit in sun_path.
  if (std::strlen(path) >= sizeof addr.sun_path) return ENAMETOOLONG;
  std::memcpy(addr.sun_path, path, std::strlen(path) + 1);
  // With SOCK_NONBLOCK, sendto fails at once with EAGAIN instead of waiting when the daemon's
  // queue is full.
  const unique_fd fd(socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd.valid()) return errno;
  ssize_t sent;
  do {
    sent = sendto(fd.get(), datagram.data(), datagram.size(), MSG_NOSIGNAL, reinterpret_cast<sockaddr *>(&addr),
                  sizeof addr);
  } while (sent < 0 && errno == EINTR);
  return sent < 0 ? errno : 0;
}

void note_delivery(const char *path, int error) {
  // Each outcome is reported, success as false, and the log line is written only when the spell
  // says this failure begins one.
  if (!delivery_failures.begins(error != 0)) return;
  char text[512];
  std::snprintf(text, sizeof text, "cannot write to the system log at %.300s: %s; changes of state go to this log only",
                path, std::strerror(error));
  write_kx7_app_log(MONITOR_SOURCE, text);
}

}  // namespace

std::string syslog_datagram(syslog_severity severity, const char *message, time_t now, pid_t pid) {
  const std::string datagram = header(severity, now, pid) + printable(message);
  // The header counts toward the limit, so a long message loses its tail, not its header.
  return datagram.substr(0, utf8_prefix_length(datagram, SYSLOG_DATAGRAM_MAX));
}

bool send_syslog(syslog_severity severity, const char *message) {
  const char *path = socket_path();
  const int error = send_datagram(path, syslog_datagram(severity, message, time(nullptr), getpid()));
  note_delivery(path, error);
  return error == 0;
}

}  // namespace kx7::mon
