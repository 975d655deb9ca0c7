// The monitor's messages to the system log: RFC 3164 datagrams written by
// kx7mon itself to the local log socket (KX7_SYSLOG_SOCKET, else /dev/log),
// facility daemon, identity "kx7mon". glibc's syslog(3) is not used: its
// socket cannot be redirected, so tests could not read what it sends.
#pragma once

#include <sys/types.h>

#include <ctime>
#include <string>

namespace kx7::mon {

enum class syslog_severity { crit = 2, err = 3, warning = 4, notice = 5, info = 6 };

constexpr int SYSLOG_FACILITY_DAEMON = 3;
constexpr const char *SYSLOG_IDENTITY = "kx7mon";
constexpr const char *DEFAULT_SYSLOG_SOCKET = "/dev/log";
constexpr size_t SYSLOG_DATAGRAM_MAX = 1024;

// "<PRI>Mmm dd hh:mm:ss kx7mon[PID]: message" in local time, as local log
// sockets take it (the daemon adds the host name). Line ends and other
// control characters in message become blanks; the whole is cut to
// SYSLOG_DATAGRAM_MAX bytes, never inside a UTF-8 sequence.
std::string syslog_datagram(syslog_severity severity, const char *message, time_t now, pid_t pid);

// Sends one message without ever waiting (a log daemon that is away or
// busy loses it). The first failure of a spell is noted in the application
// log. True when it was handed to the socket.
bool send_syslog(syslog_severity severity, const char *message);

}  // namespace kx7::mon
