/*
 * Produces the --check monitoring line and its exit status. check_main first sets the exchange
 * deadline so that the unit search and every exchange count against the time limit, refuses with
 * one UNKNOWN line if a precondition fails, and then hands on to execute_commands. check_command
 * reads the unit and passes the decoded state to evaluate_check. evaluate_check combines
 * state_verdict, which is the first rule that holds, with counter_verdict, which scores the error
 * counters against the -w and -c thresholds, takes the worse status, and appends the performance
 * data after "|".
 */
#include "check-cmd.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "app/app-config.h"
#include "app/paths.h"
#include "cmd-line.h"
#include "link/exchange-deadline.h"
#include "link/unit-name.h"
#include "unit-status.h"

namespace kx7::console {

namespace {

// Indexed by check_status, so the order must stay OK, WARNING, CRITICAL, UNKNOWN to match the
// values 0 to 3.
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

std::string copy_words(const unit_state &s) {
  // A pending copy has no progress yet, so the per cent appears only for a running copy.
  if (s.copy_pending) return "mirror copy pending";
  return "mirror copy running, " + std::to_string(s.copy_percent) + "% done";
}

std::string status_words(const unit_state &s) {
  if (s.status_kind == array_status_kind::unknown)
    return "array status " + std::to_string(s.array_status_code) + " unknown";
  return "array status " + s.array_status;
}

// The unit's state, first rule that holds; the counters are judged apart.
check_result state_verdict(const unit_state &s) {
  const std::string missing = missing_drives(s);
  if (!missing.empty()) return {CHECK_CRITICAL, missing};
  // Missing drives are tested first, so a failed drive stays CRITICAL during a copy. Copies are
  // tested before intact(), so a mirror still being rebuilt reports WARNING instead of CRITICAL.
  if (s.copy_running || s.copy_pending) return {CHECK_WARNING, copy_words(s)};
  if (s.copy_paused) return {CHECK_WARNING, "mirror copy paused, " + std::to_string(s.paused_percent) + "% done"};
  if (!s.intact()) return {CHECK_CRITICAL, "mirror " + s.mirror_status};
  if (s.status_kind != array_status_kind::normal)
    return {CHECK_WARNING, "mirror " + s.mirror_status + ", " + status_words(s)};
  return {CHECK_OK, "mirror " + s.mirror_status};
}

// "0" parses as the range 0 to 0, so any counter above 0 alerts, as check_thresholds promises when
// -w is absent.
check_range default_warning() { return *parse_check_range("0"); }

// Each channel's error counter against the thresholds: the worst status,
// and the counters that reached it or a lower alert.
check_result counter_verdict(const unit_state &s, const check_thresholds &t) {
  const check_range warning = t.warning ? *t.warning : default_warning();
  check_result r{CHECK_OK, ""};
  for (const channel_view &ch : s.channels) {
    const bool critical = t.critical && t.critical->alerts(ch.error_count);
    if (!critical && !warning.alerts(ch.error_count)) continue;
    // max keeps the worst status. For example, with -c 10, counters of 3 and 12 give WARNING and
    // then CRITICAL, so the result is status 2 and both counters are listed.
    r.status = std::max(r.status, critical ? int{CHECK_CRITICAL} : int{CHECK_WARNING});
    if (!r.line.empty()) r.line += "; ";
    r.line += "channel " + std::to_string(ch.number) + " error count " + std::to_string(ch.error_count);
  }
  return r;
}

// The performance data: the copy's per cent (held by a paused copy), each
// counter, and with -w or -c the thresholds in force.
std::string performance_data(const unit_state &s, const check_thresholds &t) {
  // A paused copy keeps its progress in paused_percent, while copy_percent belongs to a running
  // copy.
  const int percent = s.copy_paused ? s.paused_percent : s.copy_percent;
  std::string thresholds;
  // Thresholds are appended only when -w or -c is given; with only -c 10 the warning field shows
  // the default, as in "ch1_errors=3;0;10".
  if (t.warning || t.critical)
    thresholds = ";" + (t.warning ? t.warning->text : default_warning().text) + ";" +
                 (t.critical ? t.critical->text : std::string());
  std::string out = "copy_percent=" + std::to_string(percent) + "%;;;0;100";
  for (const channel_view &ch : s.channels)
    out += " ch" + std::to_string(ch.number) + "_errors=" + std::to_string(ch.error_count) + thresholds;
  return out;
}

std::string check_line(int status, const std::string &text) {
  // status must lie between 0 and 3, because it indexes STATUS_WORDS.
  return std::string("KX7 ") + STATUS_WORDS[status] + " - " + text;
}

int print_check(int status, const std::string &line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
  return status;
}

int unknown(const std::string &why) { return print_check(CHECK_UNKNOWN, check_line(CHECK_UNKNOWN, why)); }

int timeout_seconds(const _cmd_opts *opts) {
  // atoi yields 0 for text that is not a number; check_options_problem rejects such values.
  return opts->timeout_text != nullptr ? std::atoi(opts->timeout_text) : CHECK_TIMEOUT_DEFAULT_S;
}

// Why the time limit ended the check, as the UNKNOWN line says it.
std::string timed_out(const _cmd_opts *opts) {
  // This reason stays for the before_exchange and none cuts.
  const char *why = "the unit answered too slowly";
  switch (exchange_deadline_cut()) {
    case deadline_cut::lock_wait:
      why = "another program held the unit's exchange lock";
      break;
    case deadline_cut::retries:
      why = "the unit did not answer";
      break;
    case deadline_cut::before_exchange:
    case deadline_cut::none:
      break;
  }
  return "timed out after " + std::to_string(timeout_seconds(opts)) + " s: " + why;
}

check_thresholds thresholds_of(const _cmd_opts *opts) {
  check_thresholds t;
  if (opts->warning_text != nullptr) t.warning = parse_check_range(opts->warning_text);
  if (opts->critical_text != nullptr) t.critical = parse_check_range(opts->critical_text);
  return t;
}

}  // namespace

check_result evaluate_check(const unit_state &s, const check_thresholds &t) {
  const check_result state = state_verdict(s);
  const check_result counters = counter_verdict(s, t);
  const int status = std::max(state.status, counters.status);
  std::string text = state.line;
  // Counter text is added only when the counters are at least as severe as the state. A CRITICAL
  // state with WARNING counters shows the state alone, and "both drives ok" appears only when
  // everything is OK.
  if (counters.status > CHECK_OK && counters.status >= state.status)
    text += ", " + counters.line;
  else if (status == CHECK_OK)
    text += ", both drives ok";
  return {status, check_line(status, text) + " | " + performance_data(s, t)};
}

int print_check_unknown(const std::string &why) { return unknown(why); }

std::string check_options_problem(const _cmd_opts *opts) {
  if (opts->timeout_text != nullptr) {
    const std::string text = opts->timeout_text;
    char *end = nullptr;
    const long seconds = std::strtol(text.c_str(), &end, 10);
    // The whole text must be digits within range: "10s" fails because end stops at 's', and both
    // "0" and "3601" fail the bounds.
    if (text.empty() || *end != '\0' || seconds < 1 || seconds > CHECK_TIMEOUT_MAX_S)
      return "The time limit \"" + text.substr(0, 99) + "\" is not a whole number of seconds from 1 to " +
             std::to_string(CHECK_TIMEOUT_MAX_S) + ".";
  }
  for (const char *range : {opts->warning_text, opts->critical_text}) {
    if (range != nullptr && !parse_check_range(range))
      return "\"" + std::string(range).substr(0, 99) +
             "\" is not a threshold range (10, 10:, ~:10, 10:20 or @10:20).";
  }
  return {};
}

int check_command(_kx7info *info, const _cmd_opts *opts) {
  const bool answered = read_unit_status(info);
  // No verdict past the time limit: the agent that asked has given up.
  if (exchange_deadline_passed()) return unknown(timed_out(opts));
  if (!answered) return unknown("KX7 unit not answering");
  const check_result r = evaluate_check(decode_unit_state(info), thresholds_of(opts));
  return print_check(r.status, r.line);
}

int check_main(const _cmd_opts *opts) {
  // Seconds are widened to 64 bits before the conversion to milliseconds; the deadline is set
  // before any other step, so the limit covers the whole run.
  set_exchange_deadline(static_cast<int64_t>(timeout_seconds(opts)) * 1000);
  if (!is_root_user()) return unknown("must run as root (effective user id " + std::to_string(geteuid()) + ")");
  if (!home_is_set()) return unknown("HOME is not set; no data directory");
  if (checkInstallDirectory() != 0) return unknown("installation config file not found");
  // The unit's info is static, so the large structure stays off the stack.
  static _kx7info info;  // large; lives for the whole run
  set_unit_option(opts->unit_path);
  if (kx7_find_adapter(&info) == -1) {
    if (exchange_deadline_passed()) return unknown(timed_out(opts));
    // The search's own failure text is preferred when it gave one.
    return unknown(unit_search_failure().empty() ? "KX7 unit not found" : unit_search_failure());
  }
  return execute_commands(&info, opts);
}

}  // namespace kx7::console
