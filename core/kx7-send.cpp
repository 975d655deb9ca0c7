// The retry loop over the two transports, and the reply judgement they share.
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <ctime>

#include "general-functions.h"
#include "kx7-internal.h"
#include "kx7-logs.h"

namespace kx7 {

// Holds the last formatted device error. It is rewritten by every log_device_error, even with
// logging off, and vsnprintf truncates it to the buffer size.
char error_message[ERROR_MESSAGE_SIZE];

namespace {
int device_error_logging = 1;
}  // namespace

void set_device_error_logging(int on) { device_error_logging = on != 0; }

void log_device_error(const char *source, const char *fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(error_message, sizeof error_message, fmt, args);
  va_end(args);
  if (device_error_logging) write_kx7_app_log(source, error_message);
}

int judge_reply(const unsigned char *buf, unsigned char cmd, unsigned char sub) {
  // A pending status means the unit has not answered yet, so the caller retries. A done status
  // counts only when both echoes match, so a reply to another command gives -1.
  if (buf[hdr::STATUS] == hdr::STATUS_PENDING) return KX7_BUSY;
  if (buf[hdr::STATUS] == hdr::STATUS_DONE && buf[hdr::ECHO_CMD] == cmd && buf[hdr::ECHO_SUB] == sub)
    return 0;
  return -1;
}

int send_command_kx7(_kx7info *info, unsigned char *buf) {
  // Only KX7_BUSY is retried, SEND_ATTEMPTS times with a pause between tries. An unknown transport
  // fails at once.
  for (int attempt = 0; attempt < SEND_ATTEMPTS; ++attempt) {
    int result;
    if (info->transport == TRANSPORT_FILE)
      result = send_command_kx7_file(info, buf);
    else if (info->transport == TRANSPORT_SERIAL)
      result = send_command_kx7_serial_port(info, buf);
    else
      return -1;
    if (result != KX7_BUSY) return result;
    sleep_ms(RETRY_PAUSE_MS);
  }
  return KX7_BUSY;
}

}  // namespace kx7
