// Control requests that inject faults.
#include "control-internal.h"

namespace kx7::sim::ctl {

namespace {

constexpr uint64_t MAX_ANSWER_BYTES = 8192;
constexpr uint64_t MAX_SLOW_MS = 600000;
// One slot per word after "only": command code, sub-command, then the value of byte 24.
constexpr size_t MAX_ONLY_ARGS = 3;  // CMD SUB BYTE24

// Optional count at word i, the last word: 1 when missing, 0 means until
// cleared.
std::optional<uint64_t> count_at(const Request &r, size_t i) {
  if (i >= r.size()) return 1;
  if (i + 1 < r.size()) return std::nullopt;
  return number(r, i, 0, UINT32_MAX);
}

// A trailing "only CMD [SUB [BYTE24]]" limits an answer fault to one
// command code, and optionally one sub-command and one value of byte 24.
struct OnlySuffix {
  bool bad = false;
  FaultFilter filter;
};

OnlySuffix only_suffix(Request &r) {
  OnlySuffix o;
  size_t at = r.size();
  for (size_t i = 2; i < r.size(); ++i)
    if (r.at(i) == "only") at = i;
  if (at == r.size()) return o;
  const size_t args = r.size() - at - 1;
  // Words after "only" fill cmd, sub and param0 in order, so "only 5 2" sets cmd 5 and sub 2 and
  // leaves param0 unset. No word, more than three words or any word outside 0..255 marks the
  // suffix bad; the words are cut from r either way.
  std::optional<uint8_t> *slots[MAX_ONLY_ARGS] = {&o.filter.cmd, &o.filter.sub, &o.filter.param0};
  o.bad = args == 0 || args > MAX_ONLY_ARGS;
  for (size_t k = 0; k < args && k < MAX_ONLY_ARGS; ++k) {
    const auto v = number(r, at + 1 + k, 0, 255);
    if (!v) o.bad = true;
    else *slots[k] = static_cast<uint8_t>(*v);
  }
  r.words.resize(at);
  return o;
}

ControlReply set_answer_fault(SimState &s, const Request &r) {
  const std::string &what = r.at(1);
  Faults &f = s.faults;
  // In this form noanswer and echo both take only an optional trailing count.
  if (what == "noanswer" || what == "echo") {
    const auto n = count_at(r, 2);
    if (!n) return err("usage: fault " + what + " [N]");
    f.set(what == "echo" ? AnswerFault::BAD_ECHO : AnswerFault::NO_ANSWER, static_cast<unsigned>(*n));
  } else if (what == "refuse") {
    const auto code = number(r, 2, 1, 254);
    const auto n = count_at(r, 3);
    if (!code || !n) return err("usage: fault refuse STATUS [N]");
    f.set(AnswerFault::REFUSE, static_cast<unsigned>(*n), static_cast<uint8_t>(*code));
  } else {
    const auto bytes = number(r, 2, 0, MAX_ANSWER_BYTES);
    const auto n = count_at(r, 3);
    if (!bytes || !n) return err("usage: fault short|long BYTES [N]");
    f.set(what == "short" ? AnswerFault::SHORT : AnswerFault::LONG, static_cast<unsigned>(*n), 0,
          static_cast<size_t>(*bytes));
  }
  return ok("");
}

// By value, since only_suffix trims the words. only_for runs on every accepted answer fault, with
// a filter that has no fields set when no suffix was given.
ControlReply fault_answer(SimState &s, Request r) {
  const OnlySuffix only = only_suffix(r);
  if (only.bad) return err("usage: fault KIND ... only CMD [SUB [BYTE24]]");
  ControlReply reply = set_answer_fault(s, r);
  if (reply.ok) s.faults.only_for(only.filter);
  return reply;
}

// fault flash-refuse ADDR [STATUS] | fault flash-mismatch ADDR
ControlReply fault_flash(SimState &s, const Request &r) {
  // The address is parsed before the kind is checked; it is word 2 for both kinds.
  const auto addr = number(r, 2, 0, UINT32_MAX);
  if (r.at(1) == "flash-mismatch") {
    if (!addr || r.size() != 3) return err("usage: fault flash-mismatch ADDR");
    s.faults.flash_mismatch_at = static_cast<uint32_t>(*addr);
    return ok("");
  }
  // STATUS is read only when exactly four words were given; with three,
  // Faults::FLASH_REFUSE_STATUS is used, and more than four fail below.
  const auto code = r.size() == 4 ? number(r, 3, 1, 254) : std::optional<uint64_t>(Faults::FLASH_REFUSE_STATUS);
  if (!addr || !code || r.size() > 4) return err("usage: fault flash-refuse ADDR [STATUS]");
  s.faults.flash_refuse_at = static_cast<uint32_t>(*addr);
  s.faults.flash_refuse_status = static_cast<uint8_t>(*code);
  return ok("");
}

}  // namespace

// fault noanswer|refuse|echo|short|long|flash-refuse|flash-mismatch|slow|unplug|plug|clear|status
ControlReply cmd_fault(SimState &s, const Request &r) {
  if (r.size() < 2)
    return err("usage: fault noanswer|refuse|echo|short|long|flash-refuse|flash-mismatch|slow|unplug|plug|clear|status");
  const std::string &what = r.at(1);
  if (what == "noanswer" || what == "refuse" || what == "echo" || what == "short" || what == "long")
    return fault_answer(s, r);
  if (what == "flash-refuse" || what == "flash-mismatch") return fault_flash(s, r);
  // Only the two-word form is status; "status x" is not matched here and reaches the unknown-fault
  // error below.
  if (what == "status" && r.size() == 2) return ok(s.faults.describe());
  if (what == "slow") {
    const auto ms = r.size() == 3 ? number(r, 2, 0, MAX_SLOW_MS) : std::nullopt;
    if (!ms) return err("usage: fault slow MS");
    s.faults.slow_ms = static_cast<unsigned>(*ms);
    return ok("");
  }
  // Past this point the kind is unplug, plug or clear, each of which takes no further words.
  if (what != "unplug" && what != "plug" && what != "clear") return err("unknown fault: " + what);
  if (r.size() != 2) return err("usage: fault " + what);
  if (what == "unplug") s.faults.unplugged = true;
  else if (what == "plug") s.faults.unplugged = false;
  else s.faults.clear();
  return ok("");
}

}  // namespace kx7::sim::ctl
