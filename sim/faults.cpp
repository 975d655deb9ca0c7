/*
 * Keeps the faults tests inject into the simulated unit and renders them for the control protocol.
 * One answer fault is armed by set, optionally limited by only_for, and consumed by take once per
 * exchange; the slow, unplugged and flash settings are plain fields that stay until clear.
 * describe lists all of it as key value lines.
 */
#include "faults.h"

#include <cstdio>

namespace kx7::sim {

namespace {
const char *fault_name(AnswerFault k) {
  switch (k) {
    case AnswerFault::NO_ANSWER: return "noanswer";
    case AnswerFault::REFUSE: return "refuse";
    case AnswerFault::BAD_ECHO: return "echo";
    case AnswerFault::SHORT: return "short";
    case AnswerFault::LONG: return "long";
    case AnswerFault::NONE: break;
  }
  return "none";
}

// Lower-case hex with a 0x prefix.
std::string hex_address(uint32_t a) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", a);
  return text;
}
}  // namespace

bool FaultFilter::matches(const Buffer &b) const {
  // An unset filter field matches any byte, so an empty filter matches every command.
  return (!cmd || *cmd == b[at::CMD]) && (!sub || *sub == b[at::SUB]) &&
         (!param0 || *param0 == b[at::PARAM0]);
}

bool block_holds(uint32_t block_address, uint32_t address) {
  // Written as a difference so the end of the block is never computed and cannot wrap; block 0x200
  // holds addresses 0x200 to 0x3FF.
  return address >= block_address && address - block_address < BLOCK_BYTES;
}

void Faults::set(AnswerFault kind, unsigned count, uint8_t refuse_status, size_t answer_bytes) {
  kind_ = kind;
  remaining_ = count;
  // A count of 0 arms the fault for every exchange until cleared.
  forever_ = count == 0;
  refuse_status_ = refuse_status;
  answer_bytes_ = answer_bytes;
  // The filter is reset, so only_for must come after set to take effect.
  only_ = {};
}

AnswerFault Faults::take(Transport t, const Buffer &cmd) {
  // The filter and transport checks come before the countdown, so an exchange they skip leaves the
  // count untouched.
  if (kind_ == AnswerFault::NONE || !only_.matches(cmd)) return AnswerFault::NONE;
  const bool serial_only = kind_ == AnswerFault::SHORT || kind_ == AnswerFault::LONG;
  if (serial_only && t != Transport::SERIAL) return AnswerFault::NONE;
  const AnswerFault k = kind_;
  // With count 2, the first take leaves 1 and the second returns the fault and turns it off.
  if (!forever_ && --remaining_ == 0) kind_ = AnswerFault::NONE;
  return k;
}

// Resets every fault, including slow, unplugged and both flash faults.
void Faults::clear() { *this = Faults(); }

std::string Faults::describe() const {
  std::string out = "answer ";
  out += fault_name(kind_);
  if (kind_ != AnswerFault::NONE)
    out += forever_ ? " until-cleared" : " remaining " + std::to_string(remaining_);
  if (kind_ == AnswerFault::REFUSE) out += " status " + std::to_string(refuse_status_);
  if (only_.cmd) out += " only " + std::to_string(*only_.cmd);
  if (only_.sub) out.append(" ").append(std::to_string(*only_.sub));
  if (only_.param0) out.append(" ").append(std::to_string(*only_.param0));
  if (kind_ == AnswerFault::SHORT || kind_ == AnswerFault::LONG)
    out += " bytes " + std::to_string(answer_bytes_);
  out += "\nslow " + std::to_string(slow_ms);
  out += "\nunplugged " + std::string(unplugged ? "1" : "0");
  out += "\nflash_refuse ";
  out += flash_refuse_at ? hex_address(*flash_refuse_at) + " status " + std::to_string(flash_refuse_status)
                         : std::string("none");
  out += "\nflash_mismatch " + (flash_mismatch_at ? hex_address(*flash_mismatch_at) : std::string("none"));
  return out;
}

}  // namespace kx7::sim
