// Control requests: dispatch, and the ones on the two buffers.
#include <cstring>
#include <utility>

#include "bytes.h"
#include "control-fields.h"
#include "control-internal.h"
#include "unit-buffers.h"

namespace kx7::sim {

namespace ctl {

// Returns the raw line from the start of word i to its end, inner spaces included, so a text value
// can hold spaces; an index past the last word gives an empty string.
std::string Request::rest(size_t i) const {
  return i < starts.size() ? line.substr(starts[i]) : std::string();
}

// Word i as a number within lo..hi inclusive; a missing word, an unparsable word or one out of
// range all give nullopt, so callers treat every failure alike.
std::optional<uint64_t> number(const Request &r, size_t i, uint64_t lo, uint64_t hi) {
  if (i >= r.size()) return std::nullopt;
  const auto v = parse_number(r.at(i));
  if (!v || *v < lo || *v > hi) return std::nullopt;
  return v;
}

namespace {

// Splits on spaces and tabs only and records each word's offset in the line, kept parallel to
// words for rest(). Example: "set  config 4" gives words set, config, 4 at offsets 0, 5, 12.
Request tokenize(const std::string &line, uint64_t now_ns) {
  Request r;
  r.line = line;
  r.now_ns = now_ns;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) break;
    const size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    r.words.push_back(line.substr(start, i - start));
    r.starts.push_back(start);
  }
  return r;
}

// Only the two names "config" and "array" resolve; any other word gives nullptr, which the callers
// report as a usage error.
Block *buffer_named(SimState &s, const std::string &name) {
  if (name == "config") return &s.model.config();
  if (name == "array") return &s.model.array();
  return nullptr;
}

ControlReply cmd_ping(SimState &, const Request &) { return ok("pong"); }

ControlReply cmd_reset(SimState &s, const Request &) {
  // Replaces the whole model with a default one, so buffers, logs and copy state all go back to
  // their initial values.
  s.model = UnitModel();
  return ok("");
}

// get config|array OFFSET [LEN]
ControlReply cmd_get(SimState &s, const Request &r) {
  // Fewer than three words leaves b null, so the usage error covers both a short request and an
  // unknown buffer name.
  Block *b = r.size() >= 3 ? buffer_named(s, r.at(1)) : nullptr;
  const auto offset = number(r, 2, 0, BLOCK_BYTES - 1);
  if (b == nullptr || !offset || r.size() > 4) return err("usage: get config|array OFFSET [LEN]");
  // LEN is bounded so the read ends inside the block: with 512-byte blocks, offset 500 allows LEN
  // 1 to 12. Without LEN, one byte is read.
  const auto len = r.size() == 4 ? number(r, 3, 1, BLOCK_BYTES - *offset) : std::optional<uint64_t>(1);
  if (!len) return err("length out of range");
  return ok(to_hex(b->data() + *offset, *len));
}

// set config|array OFFSET HEXBYTE...
ControlReply cmd_set(SimState &s, const Request &r) {
  // At least one hex word must follow the offset, so a set that writes nothing is a usage error.
  Block *b = r.size() >= 4 ? buffer_named(s, r.at(1)) : nullptr;
  const auto offset = number(r, 2, 0, BLOCK_BYTES - 1);
  if (b == nullptr || !offset) return err("usage: set config|array OFFSET HEXBYTE...");
  const auto bytes = parse_hex({r.words.begin() + 3, r.words.end()});
  if (!bytes) return err("bad hex bytes");
  // A write that would run past the block is refused whole, so nothing is copied.
  if (bytes->size() > BLOCK_BYTES - *offset) return err("past the end of the buffer");
  std::memcpy(b->data() + *offset, bytes->data(), bytes->size());
  return ok("");
}

ControlReply show_field(SimState &s, const NamedField &f) {
  const Block &b = f.which == Which::CONFIG ? s.model.config() : s.model.array();
  // A text field is returned as its full width of raw bytes, padding included; a number field is
  // read little-endian over its width.
  if (f.text) return ok(std::string(reinterpret_cast<const char *>(&b[f.at]), f.width));
  return ok(std::to_string(get_le(&b[f.at], f.width)));
}

// field NAME [VALUE]
ControlReply cmd_field(SimState &s, const Request &r) {
  // A single word after "field" reads the field; a value after it writes it.
  const NamedField *f = r.size() >= 2 ? find_field(r.at(1)) : nullptr;
  if (f == nullptr) return err("usage: field NAME [VALUE] (unknown field)");
  if (r.size() == 2) return show_field(s, *f);
  Block &b = f->which == Which::CONFIG ? s.model.config() : s.model.array();
  if (f->text) {
    // The text is taken from the line itself, so spaces inside it survive.
    if (!put_text(b, f->at, f->width, r.rest(2))) return err("text too long");
    return ok("");
  }
  // The largest value the width can hold, e.g. width 2 gives 65535; widths of 8 or more use the
  // full 64 bits, since shifting by 64 is undefined.
  const uint64_t max = f->width >= 8 ? UINT64_MAX : (uint64_t{1} << (8 * f->width)) - 1;
  const auto v = number(r, 2, 0, max);
  if (!v || r.size() > 3) return err("value out of range");
  put_le(&b[f->at], *v, f->width);
  // Changing the active channel in the array buffer changes which drive's size counts, so the
  // model's capacity is recomputed at once.
  if (f->at == arr::ACTIVE_CHANNEL && f->which == Which::ARRAY) s.model.refresh_capacity();
  return ok("");
}

// Looked up in order by exact name; control_request_names lists them in this order.
const std::pair<const char *, Handler> HANDLERS[] = {
    {"ping", cmd_ping},   {"reset", cmd_reset},         {"get", cmd_get},
    {"set", cmd_set},     {"field", cmd_field},         {"drive", cmd_drive},
    {"copy", cmd_copy},   {"fault", cmd_fault},         {"log", cmd_log},
    {"log-blocks", cmd_log_blocks}, {"flash", cmd_flash}, {"buzzer", cmd_buzzer},
};

}  // namespace
}  // namespace ctl

std::vector<const char *> control_request_names() {
  std::vector<const char *> names;
  for (const auto &[name, handler] : ctl::HANDLERS) names.push_back(name);
  return names;
}

ControlReply run_control(SimState &s, const std::string &line, uint64_t now_ns) {
  const ctl::Request r = ctl::tokenize(line, now_ns);
  // An empty line is refused before the model is ticked.
  if (r.words.empty()) return ctl::err("empty request");
  // The model is brought up to now before any handler runs, so a request sees current copy
  // progress; unknown requests still tick.
  s.model.tick(now_ns);
  for (const auto &[name, handler] : ctl::HANDLERS) {
    if (r.at(0) != name) continue;
    const ControlReply reply = handler(s, r);
    // LEDs are derived again after each known request, since a handler may have changed the state
    // they show.
    s.model.sync_leds();
    return reply;
  }
  return ctl::err("unknown request: " + r.at(0));
}

}  // namespace kx7::sim
