// Pieces of the device link shared by its own source files only.
#pragma once

#include "kx7.h"

namespace kx7 {

constexpr int ERROR_MESSAGE_SIZE = 5000;
extern char error_message[ERROR_MESSAGE_SIZE];

// Formats into error_message (bounded) and writes it to the application log.
[[gnu::format(printf, 2, 3)]] void log_device_error(const char *source, const char *fmt, ...);

// Status and echo bytes of a reply: 0 done, KX7_BUSY not processed, -1 refused or wrong echo.
int judge_reply(const unsigned char *buf, unsigned char cmd, unsigned char sub);

}  // namespace kx7
