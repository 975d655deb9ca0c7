#include "check-cmd.h"

#include <cstdio>

#include "app/app-config.h"
#include "app/paths.h"
#include "cmd-line.h"
#include "link/unit-name.h"
#include "unit-status.h"

namespace kx7::console {

namespace {

constexpr const char *STATUS_WORDS[] = {"OK", "WARNING", "CRITICAL", "UNKNOWN"};

std::string channel_words(const channel_view &ch) {
  return "channel " + std::to_string(ch.number) + " " + channel_state_name(ch.state);
}

// "channel 1 failed, channel 2 absent" for the drives that do not work.
std::string missing_drives(const unit_state &s) {
  std::string out;
  for (const channel_view &ch : s.channels) {
    if (ch.present()) continue;
    if (!out.empty()) out += ", ";
    out += channel_words(ch);
  }
  return out;
}

std::string error_counts(const unit_state &s) {
  std::string out;
  for (const channel_view &ch : s.channels) {
    if (ch.error_count <= 0) continue;
    out += out.empty() ? ", " : "; ";
    out += "channel " + std::to_string(ch.number) + " error count " + std::to_string(ch.error_count);
  }
  return out;
}

std::string copy_words(const unit_state &s) {
  if (s.copy_pending) return "mirror copy pending";
  return "mirror copy running, " + std::to_string(s.copy_percent) + "% done";
}

std::string performance_data(const unit_state &s) {
  char text[128];
  std::snprintf(text, sizeof text, "copy_percent=%d%%;;;0;100 ch1_errors=%d ch2_errors=%d", s.copy_percent,
                s.channel(1).error_count, s.channel(2).error_count);
  return text;
}

check_result verdict(const unit_state &s) {
  const std::string missing = missing_drives(s);
  if (!missing.empty()) return {CHECK_CRITICAL, missing};
  if (s.copy_running || s.copy_pending) return {CHECK_WARNING, copy_words(s)};
  if (!s.intact()) return {CHECK_CRITICAL, "mirror " + s.mirror_status};
  const std::string errors = error_counts(s);
  if (!errors.empty()) return {CHECK_WARNING, "mirror " + s.mirror_status + errors};
  return {CHECK_OK, "mirror " + s.mirror_status + ", both drives ok"};
}

std::string check_line(int status, const std::string &text) {
  return std::string("KX7 ") + STATUS_WORDS[status] + " - " + text;
}

int print_check(int status, const std::string &line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
  return status;
}

int unknown(const char *why) { return print_check(CHECK_UNKNOWN, check_line(CHECK_UNKNOWN, why)); }

}  // namespace

check_result evaluate_check(const unit_state &s) {
  const check_result v = verdict(s);
  return {v.status, check_line(v.status, v.line) + " | " + performance_data(s)};
}

int check_command(_kx7info *info) {
  if (!read_unit_status(info)) return unknown("KX7 unit not answering");
  const check_result r = evaluate_check(decode_unit_state(info));
  return print_check(r.status, r.line);
}

int check_main(const _cmd_opts *opts) {
  if (!is_root_user()) return unknown("must run as root (USER is not root)");
  if (!home_is_set()) return unknown("HOME is not set; no data directory");
  if (checkInstallDirectory() != 0) return unknown("installation config file not found");
  static _kx7info info;  // large; lives for the whole run
  set_unit_option(opts->unit_path);
  if (kx7_find_adapter(&info) == -1)
    return unknown(unit_search_failure().empty() ? "KX7 unit not found" : unit_search_failure().c_str());
  return execute_commands(&info, opts);
}

}  // namespace kx7::console
