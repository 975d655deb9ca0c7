// The "email-opts" reader on any file: every field stays within its bounds
// and range, and what the options are saved as reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "mail/email-opts.h"
#include "internal/email-opts.h"

namespace {

void check(bool ok) {
  if (!ok) __builtin_trap();
}

// A text as a save stores it and a load reads it back.
std::string stored(const char *text) {
  std::string s(text, strnlen(text, kx7::EMAIL_TEXT_MAX + 1));
  s = s.substr(0, s.find_first_of("\r\n"));
  return s.size() < static_cast<size_t>(kx7::EMAIL_NA_BELOW) ? "" : s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  kx7::_email_opts opts;
  kx7::parse_email_options(reinterpret_cast<const char *>(data), size, &opts);
  for (const char *text : {opts.to_addr, opts.from_addr, opts.smtp_host, opts.subject}) {
    check(strnlen(text, kx7::EMAIL_TEXT_MAX + 1) <= static_cast<size_t>(kx7::EMAIL_TEXT_MAX));
    check(std::strchr(text, '\n') == nullptr);
  }
  check(opts.once_only == 0 || opts.once_only == 1);
  check(opts.interval_index >= 0 && opts.interval_index <= kx7::INTERVAL_MAX);
  check(opts.daily_hour >= 0 && opts.daily_hour <= 23 && opts.daily_min >= 0 && opts.daily_min <= 59 &&
        opts.daily_sec >= 0 && opts.daily_sec <= 59);

  const std::string text = kx7::format_email_options(&opts);
  kx7::_email_opts again;
  kx7::parse_email_options(text.data(), text.size(), &again);
  check(again.to_addr == stored(opts.to_addr) && again.from_addr == stored(opts.from_addr) &&
        again.smtp_host == stored(opts.smtp_host) && again.subject == stored(opts.subject));
  check(again.once_only == opts.once_only && again.interval_index == opts.interval_index &&
        again.daily_hour == opts.daily_hour && again.daily_min == opts.daily_min && again.daily_sec == opts.daily_sec);
  return 0;
}
