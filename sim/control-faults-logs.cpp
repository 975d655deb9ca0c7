// Control requests on faults, the received-buffer log, the device logs,
// the flash and the buzzer.
#include <cstring>

#include "bytes.h"
#include "control-internal.h"

namespace kx7::sim::ctl {

namespace {

// Upper bounds for the answer-fault byte count, the slow delay in milliseconds and one flash peek;
// a larger value makes number() fail, so the request gets its usage error.
constexpr uint64_t MAX_ANSWER_BYTES = 8192;
constexpr uint64_t MAX_SLOW_MS = 600000;
constexpr uint64_t MAX_FLASH_PEEK = 4096;

// Optional count at word i: 1 when missing, 0 means until cleared.
std::optional<uint64_t> count_at(const Request &r, size_t i) {
  // For "fault echo ..." with i = 2: no third word gives 1, "5" gives 5, and "5 x" gives nullopt
  // because the count must be the last word.
  if (i >= r.size()) return 1;
  if (i + 1 < r.size()) return std::nullopt;
  return number(r, i, 0, UINT32_MAX);
}

// A trailing "only CMD [SUB]" limits an answer fault to one command code,
// and optionally one sub-command.
struct only_filter {
  bool given = false;
  bool bad = false;
  uint8_t cmd = 0;
  std::optional<uint8_t> sub;
};

// Scans from word 2 so the kind word is never taken as the suffix, and the last "only" wins. The
// suffix words are cut from r before returning, so the fault parser never sees them, even when
// they are bad.
only_filter only_suffix(Request &r) {
  only_filter f;
  size_t at = r.size();
  for (size_t i = 2; i < r.size(); ++i)
    if (r.at(i) == "only") at = i;
  if (at == r.size()) return f;
  f.given = true;
  const size_t args = r.size() - at - 1;
  const auto cmd = args >= 1 ? number(r, at + 1, 0, 255) : std::nullopt;
  const auto sub = args == 2 ? number(r, at + 2, 0, 255) : std::nullopt;
  // Bad when the command code is missing or outside 0..255, when more than two words follow
  // "only", or when a given sub-command does not parse. Example: "only 7 300" is bad, while "only
  // 7" gives cmd 7 with no sub.
  f.bad = !cmd || args > 2 || (args == 2 && !sub);
  if (cmd) f.cmd = static_cast<uint8_t>(*cmd);
  if (sub) f.sub = static_cast<uint8_t>(*sub);
  r.words.resize(at);
  return f;
}

// Reached only for the five answer kinds that cmd_fault routes here, so the final branch handles
// short and long.
ControlReply set_answer_fault(SimState &s, const Request &r) {
  const std::string &what = r.at(1);
  Faults &f = s.faults;
  if (what == "noanswer") {
    // In this form noanswer takes exactly one word after the kind; a missing count is an error
    // rather than 1.
    const auto n = r.size() == 3 ? number(r, 2, 0, UINT32_MAX) : std::nullopt;
    if (!n) return err("usage: fault noanswer N");
    f.set(AnswerFault::NO_ANSWER, static_cast<unsigned>(*n));
  } else if (what == "refuse") {
    // Status 0 and 255 fall outside the range 1..254 and are rejected.
    const auto code = number(r, 2, 1, 254);
    const auto n = count_at(r, 3);
    if (!code || !n) return err("usage: fault refuse STATUS [N]");
    f.set(AnswerFault::REFUSE, static_cast<unsigned>(*n), static_cast<uint8_t>(*code));
  } else if (what == "echo") {
    const auto n = count_at(r, 2);
    if (!n) return err("usage: fault echo [N]");
    f.set(AnswerFault::BAD_ECHO, static_cast<unsigned>(*n));
  } else {
    const auto bytes = number(r, 2, 0, MAX_ANSWER_BYTES);
    const auto n = count_at(r, 3);
    if (!bytes || !n) return err("usage: fault short|long BYTES [N]");
    f.set(what == "short" ? AnswerFault::SHORT : AnswerFault::LONG, static_cast<unsigned>(*n), 0,
          static_cast<size_t>(*bytes));
  }
  return ok("");
}

// Takes the request by value because only_suffix trims its words. The filter is applied only after
// the fault itself was accepted, and only when a suffix was given.
ControlReply fault_answer(SimState &s, Request r) {
  const only_filter only = only_suffix(r);
  if (only.bad) return err("usage: fault KIND ... only CMD [SUB]");
  ControlReply reply = set_answer_fault(s, r);
  if (reply.ok && only.given) s.faults.only_for(only.cmd, only.sub);
  return reply;
}

}  // namespace

// fault noanswer|refuse|echo|short|long|slow|unplug|plug|clear|status
ControlReply cmd_fault(SimState &s, const Request &r) {
  if (r.size() < 2) return err("usage: fault noanswer|refuse|echo|short|long|slow|unplug|plug|clear|status");
  const std::string &what = r.at(1);
  if (what == "noanswer" || what == "refuse" || what == "echo" || what == "short" || what == "long")
    return fault_answer(s, r);
  if (what == "slow") {
    const auto ms = r.size() == 3 ? number(r, 2, 0, MAX_SLOW_MS) : std::nullopt;
    if (!ms) return err("usage: fault slow MS");
    s.faults.slow_ms = static_cast<unsigned>(*ms);
  } else if (what == "unplug") {
    s.faults.unplugged = true;
  } else if (what == "plug") {
    s.faults.unplugged = false;
  } else if (what == "clear") {
    s.faults.clear();
  } else if (what == "status") {
    return ok(s.faults.describe());
  } else {
    return err("unknown fault: " + what);
  }
  return ok("");
}

// log count|get N|list|clear
ControlReply cmd_log(SimState &s, const Request &r) {
  // A missing sub-request becomes "" so it falls through to the usage error.
  const std::string what = r.size() >= 2 ? r.at(1) : "";
  if (what == "count" && r.size() == 2) return ok(std::to_string(s.received.count()));
  if (what == "clear" && r.size() == 2) {
    s.received.clear();
    return ok("");
  }
  if (what == "list" && r.size() == 2) {
    std::string out;
    for (const Received &e : s.received.entries()) {
      if (!out.empty()) out += '\n';
      out += ReceivedLog::line(e);
    }
    return ok(out);
  }
  if (what == "get" && r.size() == 3) {
    // Received buffers are looked up by number starting at 1; 0, junk or an unknown number all
    // give the same error.
    const auto n = number(r, 2, 1, UINT64_MAX);
    const Received *e = n ? s.received.find(*n) : nullptr;
    if (e == nullptr) return err("no received buffer with that number");
    // The answer is the log line, a newline, then all received bytes as hex.
    return ok(ReceivedLog::line(*e) + "\n" + to_hex(e->bytes.data(), e->bytes.size()));
  }
  return err("usage: log count|get N|list|clear");
}

// log-blocks NAME N [ENTRIES] | NAME set BLOCK OFFSET HEX... | NAME get BLOCK
ControlReply cmd_log_blocks(SimState &s, const Request &r) {
  // At least three words are required before the name is looked up, so r.at(2) below always
  // exists.
  const auto kind = r.size() >= 3 ? log_by_name(r.at(1)) : std::nullopt;
  if (!kind) return err("usage: log-blocks event|cp_cmp|write|host_err|ch_err N [ENTRIES] | set | get");
  if (r.at(2) == "get") {
    const auto b = number(r, 3, 0, LOG_BLOCKS - 1);
    if (!b || r.size() != 4) return err("usage: log-blocks NAME get BLOCK");
    return ok(to_hex(s.model.logs().block(*kind, *b).data(), BLOCK_BYTES));
  }
  if (r.at(2) == "set") {
    const auto b = number(r, 3, 0, LOG_BLOCKS - 1);
    const auto offset = number(r, 4, 0, BLOCK_BYTES - 1);
    const auto bytes = r.size() > 5 ? parse_hex({r.words.begin() + 5, r.words.end()}) : std::nullopt;
    // OFFSET is at most BLOCK_BYTES - 1, so the subtraction cannot wrap, and the copy happens only
    // when all bytes fit inside the block.
    if (!b || !offset || !bytes || bytes->size() > BLOCK_BYTES - *offset)
      return err("usage: log-blocks NAME set BLOCK OFFSET HEXBYTE...");
    std::memcpy(s.model.logs().block(*kind, *b).data() + *offset, bytes->data(), bytes->size());
    return ok("");
  }
  const auto n = number(r, 2, 0, LOG_BLOCKS);
  // Without ENTRIES the entry count defaults to four per block, e.g. "log-blocks event 3" fills 3
  // blocks with 12 entries.
  const auto entries = r.size() >= 4 ? number(r, 3, 0, 0xFFFF) : std::optional<uint64_t>(n ? *n * 4 : 0);
  if (!n || !entries || r.size() > 4) return err("usage: log-blocks NAME N [ENTRIES]");
  s.model.fill_log(*kind, *n, *entries);
  return ok("");
}

// flash status | flash get ADDR LEN
ControlReply cmd_flash(SimState &s, const Request &r) {
  if (r.size() == 2 && r.at(1) == "status") return ok(s.model.flash().status_text());
  if (r.size() == 4 && r.at(1) == "get") {
    const auto addr = number(r, 2, 0, UINT32_MAX);
    const auto len = number(r, 3, 1, MAX_FLASH_PEEK);
    std::vector<uint8_t> out;
    // LEN is 1..4096; peek returning false is reported as a range outside the flash.
    if (!addr || !len || !s.model.flash().peek(static_cast<uint32_t>(*addr), *len, out))
      return err("address range outside the flash");
    return ok(to_hex(out.data(), out.size()));
  }
  return err("usage: flash status | flash get ADDR LEN");
}

// buzzer: whether it sounds and the last buzzer command's value.
ControlReply cmd_buzzer(SimState &s, const Request &r) {
  if (r.size() != 1) return err("usage: buzzer");
  // The reply is two lines, e.g. "on 1" and "last 3".
  return ok(std::string("on ") + (s.model.buzzer_on() ? "1" : "0") + "\nlast " +
            std::to_string(s.model.buzzer_last()));
}

}  // namespace kx7::sim::ctl
