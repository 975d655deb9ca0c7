// Shared pieces of the control request handlers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "peer.h"

namespace kx7::sim::ctl {

struct Request {
  std::string line;
  std::vector<std::string> words;
  std::vector<size_t> starts;  // where each word starts in line
  uint64_t now_ns = 0;

  size_t size() const { return words.size(); }
  const std::string &at(size_t i) const { return words[i]; }
  // The line from word i to its end, as typed; "" past the last word.
  std::string rest(size_t i) const;
};

using Handler = ControlReply (*)(SimState &, const Request &);

inline ControlReply ok(std::string text) { return {true, std::move(text)}; }
inline ControlReply err(const std::string &why) { return {false, "ERR " + why}; }

// Word i as a number in [lo, hi], or nullopt (missing, junk or out of range).
std::optional<uint64_t> number(const Request &r, size_t i, uint64_t lo, uint64_t hi);

ControlReply cmd_drive(SimState &s, const Request &r);
ControlReply cmd_copy(SimState &s, const Request &r);
ControlReply cmd_fault(SimState &s, const Request &r);
ControlReply cmd_log(SimState &s, const Request &r);
ControlReply cmd_log_blocks(SimState &s, const Request &r);
ControlReply cmd_flash(SimState &s, const Request &r);
ControlReply cmd_buzzer(SimState &s, const Request &r);

}  // namespace kx7::sim::ctl
