// The retry loop over the two transports.
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "base/clock.h"
#include "internal/kx7-internal.h"
#include "app/app-log.h"
#include "link/exchange-deadline.h"

namespace kx7 {

char error_message[ERROR_MESSAGE_SIZE];

namespace {
int device_error_logging = 1;
bool quiet = false;           // discovery is probing volumes
bool silence_logged = false;  // this spell of silence is in the log already
thread_local bool refused = false;  // the last exchange was refused by the unit

// The buffer holds the unit's answer to the request, with a status other
// than done: the unit did not carry the command out.
bool refusal_in(const unsigned char *buf, const unsigned char *request) {
  const reply_key key = key_of(request);
  return reply_may_answer(buf, HEADER_SIZE, key) && buf[hdr::STATUS] != hdr::STATUS_PENDING &&
         buf[hdr::STATUS] != hdr::STATUS_DONE;
}

// The pause before the next try of an unanswered exchange; false when the
// run's time limit leaves no room for another try.
bool pause_before_retry() {
  const int64_t left = exchange_ms_left();
  if (left == 0) return false;
  sleep_ms(left < 0 || left > RETRY_PAUSE_MS ? RETRY_PAUSE_MS : static_cast<int>(left));
  return !exchange_deadline_passed();
}

// Logged once: past the time limit the run begins no exchange.
void log_not_begun(const _kx7info *info) {
  static bool logged = false;
  if (logged) return;
  logged = true;
  log_device_error("send_command_kx7", "the time limit of this run has passed; no further exchange with %s begun",
                   info->path);
}
}  // namespace

bool last_exchange_refused() { return refused; }

void set_device_error_logging(int on) { device_error_logging = on != 0; }

quiet_unanswered::quiet_unanswered() : was_(quiet) { quiet = true; }
quiet_unanswered::~quiet_unanswered() { quiet = was_; }

void log_device_error(const char *source, const char *fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(error_message, sizeof error_message, fmt, args);
  va_end(args);
  if (device_error_logging) write_kx7_app_log(source, error_message);
}

int send_command_kx7(_kx7info *info, unsigned char *buf) {
  refused = false;
  if (info->transport != TRANSPORT_FILE && info->transport != TRANSPORT_SERIAL) return -1;
  note_unit_command(info, buf);
  // Another program's exchange with this unit, retries included, ends
  // before this one begins: on the one command file or serial line each
  // would otherwise take the other's reply.
  if (exchange_deadline_passed()) {
    note_deadline_cut(deadline_cut::before_exchange);
    log_not_begun(info);
    return -1;
  }
  const exchange_lock lock(info->path);
  if (!lock.ok()) return -1;
  // Each attempt sends the request as built, not the unanswered reply that
  // the previous attempt left in buf.
  unsigned char request[CMD_BUFF_SIZE];
  std::memcpy(request, buf, sizeof request);
  int tries = 0;
  while (tries < SEND_ATTEMPTS) {
    if (tries > 0) std::memcpy(buf, request, sizeof request);
    const int result = info->transport == TRANSPORT_FILE ? send_command_kx7_file(info, buf)
                                                         : send_command_kx7_serial_port(info, buf);
    ++tries;
    if (result != KX7_BUSY) {
      silence_logged = false;
      refused = result == -1 && refusal_in(buf, request);
      return result;
    }
    if (tries < SEND_ATTEMPTS && !pause_before_retry()) {
      note_deadline_cut(deadline_cut::retries);
      break;
    }
  }
  // One line for a spell of silence, however many exchanges it lasts.
  if (!quiet && !silence_logged) {
    log_device_error("send_command_kx7", "no answer from %s after %d tries (command %d, sub-command %d)",
                     info->path, tries, request[hdr::CMD], request[hdr::SUB]);
    silence_logged = true;
  }
  return KX7_BUSY;
}

}  // namespace kx7
