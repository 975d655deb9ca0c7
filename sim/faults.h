// Faults injected by tests: one counted answer fault at a time (no answer,
// refusal, wrong echo, short or long serial answer), plus a slow unit and
// an unplugged unit, which stay until cleared.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "protocol.h"

namespace kx7::sim {

enum class AnswerFault { NONE, NO_ANSWER, REFUSE, BAD_ECHO, SHORT, LONG };

class Faults {
 public:
  // count 0: every exchange until cleared.
  void set(AnswerFault kind, unsigned count, uint8_t refuse_status = 0, size_t answer_bytes = 0);
  // Limits the answer fault just set to commands with this code (and,
  // when given, this sub-command).
  void only_for(uint8_t cmd, std::optional<uint8_t> sub) {
    only_cmd_ = cmd;
    only_sub_ = sub;
  }
  // The answer fault for this exchange, counted down. Short and long
  // answers only exist on the serial line; the file does not use them up,
  // nor does a command other than the one the fault is limited to.
  AnswerFault take(Transport t, uint8_t cmd, uint8_t sub);
  void clear();

  uint8_t refuse_status() const { return refuse_status_; }
  size_t answer_bytes() const { return answer_bytes_; }
  unsigned slow_ms = 0;
  bool unplugged = false;

  std::string describe() const;

 private:
  AnswerFault kind_ = AnswerFault::NONE;
  unsigned remaining_ = 0;
  bool forever_ = false;
  uint8_t refuse_status_ = 0;
  size_t answer_bytes_ = 0;
  std::optional<uint8_t> only_cmd_;
  std::optional<uint8_t> only_sub_;
};

}  // namespace kx7::sim
