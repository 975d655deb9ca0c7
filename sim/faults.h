// Faults injected by tests: one counted answer fault at a time (no answer,
// refusal, wrong echo, short or long serial answer), a slow unit and an
// unplugged unit, and two flash faults; all but the counted fault stay
// until cleared.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "protocol.h"

namespace kx7::sim {

enum class AnswerFault { NONE, NO_ANSWER, REFUSE, BAD_ECHO, SHORT, LONG };

// Which commands an answer fault is limited to: command code, and when
// given, sub-command and byte 24 (a log block number).
struct FaultFilter {
  std::optional<uint8_t> cmd;
  std::optional<uint8_t> sub;
  std::optional<uint8_t> param0;

  bool matches(const Buffer &cmd) const;
};

class Faults {
 public:
  static constexpr uint8_t FLASH_REFUSE_STATUS = status::NOT_NOW;

  // count 0: every exchange until cleared.
  void set(AnswerFault kind, unsigned count, uint8_t refuse_status = 0, size_t answer_bytes = 0);
  // Limits the answer fault just set to the commands the filter matches.
  void only_for(const FaultFilter &filter) { only_ = filter; }
  // The answer fault for this exchange, counted down. Short and long
  // answers only exist on the serial line; the file does not use them up,
  // nor does a command the fault is not limited to.
  AnswerFault take(Transport t, const Buffer &cmd);
  void clear();

  uint8_t refuse_status() const { return refuse_status_; }
  size_t answer_bytes() const { return answer_bytes_; }
  unsigned slow_ms = 0;
  bool unplugged = false;

  // Flash faults, each at one flash address: programming the 512-byte block
  // that holds it is refused with flash_refuse_status; reading that block
  // back answers the byte at the address inverted.
  std::optional<uint32_t> flash_refuse_at;
  uint8_t flash_refuse_status = FLASH_REFUSE_STATUS;
  std::optional<uint32_t> flash_mismatch_at;

  std::string describe() const;

 private:
  AnswerFault kind_ = AnswerFault::NONE;
  unsigned remaining_ = 0;
  bool forever_ = false;
  uint8_t refuse_status_ = 0;
  size_t answer_bytes_ = 0;
  FaultFilter only_;
};

// True when the 512-byte flash block at block_address holds address.
bool block_holds(uint32_t block_address, uint32_t address);

}  // namespace kx7::sim
