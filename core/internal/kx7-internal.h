// Pieces of the device link shared by its own source files only.
#pragma once

#include <string>
#include <vector>

#include "link/kx7.h"
#include "base/unique-fd.h"

namespace kx7 {

constexpr int ERROR_MESSAGE_SIZE = 5000;
extern char error_message[ERROR_MESSAGE_SIZE];

// Formats into error_message (bounded) and writes it to the application log.
[[gnu::format(printf, 2, 3)]] void log_device_error(const char *source, const char *fmt, ...);

// What a reply must carry to answer one request: the request's sequence
// bytes and, once the unit has processed it, its command and sub-command.
struct reply_key {
  unsigned char cmd;
  unsigned char sub;
  unsigned char seq_lo;
  unsigned char seq_hi;
};
reply_key key_of(const unsigned char *request);

// True when the first `len` bytes of `reply` (any length, even a header
// still arriving) agree with the request: a stale reply to another
// exchange, or a processed one with the wrong echo, does not.
bool reply_may_answer(const unsigned char *reply, int len, reply_key key);

// A whole reply header: 0 done, KX7_BUSY not processed yet, -1 refused or
// not an answer to this request (wrong sequence or echo).
int judge_reply(const unsigned char *reply, reply_key key);

// A reply arriving on the serial line, gathered from whatever the line
// delivers: bytes that cannot begin this request's reply (the tail of a
// late answer to an earlier exchange) are dropped until `want` bytes that
// may answer it are held. Never holds more than CMD_BUFF_SIZE bytes.
struct serial_reply {
  unsigned char bytes[CMD_BUFF_SIZE];
  int have = 0;
  int want = 0;
  long dropped = 0;  // bytes thrown away so far
  reply_key key{};
};
void start_serial_reply(serial_reply &r, int want, reply_key key);
// Room for the next bytes read from the line: at most `room` bytes at
// `bytes + have`; then took(r, n) with the count actually read.
inline int serial_reply_room(const serial_reply &r) { return r.want - r.have; }
void serial_reply_took(serial_reply &r, int n);
inline bool serial_reply_complete(const serial_reply &r) { return r.want > 0 && r.have == r.want; }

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

// Keeps one unit's exchanges apart across programs (console, monitor, GUI):
// an exclusive flock(2) on the unit's lock file (paths.h,
// exchange_lock_path), held for the life of the object. Waiting for another
// program's exchange blocks, up to the bound (or the run's time limit,
// exchange-deadline.h, when nearer); past it the lock is not had, the wait
// is logged, and the exchange must not go on (ok() is false).
// A lock file that cannot be used (no lock directory, a file of another
// user, a planted link) is logged once per process and the exchange goes
// on without it: the reply checks still refuse a crossed reply.
// Within one thread an inner lock of the path already held is a no-op, so
// discovery can hold a volume's lock across a probe and its tidying.
class exchange_lock {
 public:
  explicit exchange_lock(const char *unit_path);
  ~exchange_lock();
  exchange_lock(const exchange_lock &) = delete;
  exchange_lock &operator=(const exchange_lock &) = delete;
  bool ok() const { return ok_; }

 private:
  unique_fd fd_;
  bool ok_ = false;
  bool owner_ = false;        // this object took the lock (not nested)
  std::string outer_path_;    // what this thread held before, given back on release
};

// The longest wait for another program's exchange, in milliseconds:
// 30,000 unless a test shortens it.
constexpr int EXCHANGE_LOCK_WAIT_MS = 30000;
void set_exchange_lock_wait_ms(int ms);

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
