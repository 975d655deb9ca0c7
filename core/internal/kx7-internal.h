// Pieces of the device link shared by its own source files only.
#pragma once

#include <string>
#include <vector>

#include "link/exchange-lock.h"
#include "link/kx7.h"
#include "link/reply-check.h"

namespace kx7 {

constexpr int ERROR_MESSAGE_SIZE = 5000;
extern char error_message[ERROR_MESSAGE_SIZE];

// Formats into error_message (bounded) and writes it to the application log.
[[gnu::format(printf, 2, 3)]] void log_device_error(const char *source, const char *fmt, ...);

// Discovery probes silent volumes as a matter of course: while it runs, an
// unanswered exchange is not worth a log line.
class quiet_unanswered {
 public:
  quiet_unanswered();
  ~quiet_unanswered();
  quiet_unanswered(const quiet_unanswered &) = delete;
  quiet_unanswered &operator=(const quiet_unanswered &) = delete;

 private:
  bool was_;
};

// Asks each mount point for the unit's configuration, all of them in each
// round of attempts. The index of the first in the given order whose unit
// answered, with info holding its path, reply header and configuration;
// -1 when none answered. Command files it made on the others are removed.
int probe_volumes(_kx7info *info, const std::vector<std::string> &mount_points);

// Told of every command before it goes to the unit, so that the search's
// copy of the configuration is no longer taken as current once something
// may have changed it.
void note_unit_command(const _kx7info *info, const unsigned char *request);

int ser_send_size(const unsigned char *buf);

int ser_recieve_size(const unsigned char *buf);

int open_serial_port(const char *path);

}  // namespace kx7
