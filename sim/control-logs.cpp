// Control requests on the log of received buffers and on the unit's
// device logs.
#include <cstring>

#include "bytes.h"
#include "control-internal.h"

namespace kx7::sim::ctl {

namespace {

constexpr uint64_t ENTRIES_PER_BLOCK = 4;  // default count of "log-blocks NAME N"

// Reports the kind's read sub-command and count offset from log_kinds(), the model's entry count,
// and the valid and blocks header bytes of block 0, one "name value" line each.
std::string log_status(SimState &s, size_t kind) {
  const LogKind &k = log_kinds()[kind];
  const Block &b0 = s.model.logs().block(kind, 0);
  return "sub " + std::to_string(k.read_sub) + "\ncount_at " + std::to_string(k.count_at) + "\ncount " +
         std::to_string(s.model.log_count(kind)) + "\nvalid " + std::to_string(b0[loghdr::VALID]) +
         "\nblocks " + std::to_string(b0[loghdr::BLOCKS]);
}

// Block numbers run from 0 to LOG_BLOCKS - 1; anything else yields nullopt.
std::optional<uint64_t> block_number(const Request &r, size_t i) { return number(r, i, 0, LOG_BLOCKS - 1); }

// log-blocks NAME block BLOCK HEX... | NAME set BLOCK OFFSET HEX...
ControlReply write_block(SimState &s, size_t kind, const Request &r) {
  // "block" replaces a whole block: it is zeroed and the hex is written from offset 0, with the
  // data starting at word 4. "set" patches bytes at OFFSET with the data starting at word 5 and
  // keeps the rest. Example: "log-blocks write set 1 10 aa bb" writes offsets 10 and 11 of block
  // 1.
  const bool whole = r.at(2) == "block";
  const size_t data_at = whole ? 4 : 5;
  const auto b = block_number(r, 3);
  const auto offset = whole ? std::optional<uint64_t>(0) : number(r, 4, 0, BLOCK_BYTES - 1);
  const auto bytes = r.size() > data_at ? parse_hex({r.words.begin() + static_cast<long>(data_at), r.words.end()})
                                        : std::nullopt;
  // The offset is at most BLOCK_BYTES - 1, so the subtraction cannot wrap; nothing is written
  // unless all bytes fit.
  if (!b || !offset || !bytes || bytes->size() > BLOCK_BYTES - *offset)
    return err(whole ? "usage: log-blocks NAME block BLOCK HEXBYTE..." : "usage: log-blocks NAME set BLOCK OFFSET HEXBYTE...");
  Block &blk = s.model.logs().block(kind, *b);
  if (whole) blk.fill(0);
  std::memcpy(blk.data() + *offset, bytes->data(), bytes->size());
  return ok("");
}

// Word 2 picks the operation; anything not named falls through to the "NAME N [ENTRIES]" form,
// where word 2 is the block count.
ControlReply log_contents(SimState &s, size_t kind, const Request &r) {
  const std::string &what = r.at(2);
  if (what == "get") {
    const auto b = block_number(r, 3);
    if (!b || r.size() != 4) return err("usage: log-blocks NAME get BLOCK");
    return ok(to_hex(s.model.logs().block(kind, *b).data(), BLOCK_BYTES));
  }
  if (what == "block" || what == "set") return write_block(s, kind, r);
  if (what == "fill") {
    const auto n = number(r, 3, 0, LOG_BLOCKS);
    if (!n || r.size() != 4) return err("usage: log-blocks NAME fill N");
    s.model.logs().fill(kind, *n);
    return ok("");
  }
  if (what == "count") {
    // With no ENTRIES it reports the count; with one it sets it, limited to 0xFFFF so the uint16_t
    // cast keeps the value.
    if (r.size() == 3) return ok(std::to_string(s.model.log_count(kind)));
    const auto n = number(r, 3, 0, 0xFFFF);
    if (!n || r.size() != 4) return err("usage: log-blocks NAME count [ENTRIES]");
    s.model.set_log_count(kind, static_cast<uint16_t>(*n));
    return ok("");
  }
  if (what == "empty" && r.size() == 3) {
    // empty is a fill with zero blocks and zero entries.
    s.model.fill_log(kind, 0, 0);
    return ok("");
  }
  if (what == "status" && r.size() == 3) return ok(log_status(s, kind));
  const auto n = number(r, 2, 0, LOG_BLOCKS);
  // Example: "log-blocks event 3" gives 12 entries; an explicit ENTRIES overrides the default.
  const auto entries = r.size() >= 4 ? number(r, 3, 0, 0xFFFF) : std::optional<uint64_t>(n ? *n * ENTRIES_PER_BLOCK : 0);
  if (!n || !entries || r.size() > 4) return err("usage: log-blocks NAME N [ENTRIES]");
  s.model.fill_log(kind, *n, static_cast<uint16_t>(*entries));
  return ok("");
}

}  // namespace

// log count|get N|list|clear
ControlReply cmd_log(SimState &s, const Request &r) {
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
    const auto n = number(r, 2, 1, UINT64_MAX);
    const Received *e = n ? s.received.find(*n) : nullptr;
    if (e == nullptr) return err("no received buffer with that number");
    return ok(ReceivedLog::line(*e) + "\n" + to_hex(e->bytes.data(), e->bytes.size()));
  }
  return err("usage: log count|get N|list|clear");
}

// log-blocks NAME N [ENTRIES] | fill N | count [ENTRIES] | empty | block BLOCK HEX... |
// set BLOCK OFFSET HEX... | get BLOCK | status
ControlReply cmd_log_blocks(SimState &s, const Request &r) {
  // At least three words are required, so log_contents can read word 2 without a check.
  const auto kind = r.size() >= 3 ? log_by_name(r.at(1)) : std::nullopt;
  if (!kind)
    return err("usage: log-blocks event|cp_cmp|write|host_err|ch_err N [ENTRIES] | fill | count | empty | block | set | get | status");
  return log_contents(s, *kind, r);
}

}  // namespace kx7::sim::ctl
