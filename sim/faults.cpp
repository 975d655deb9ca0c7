#include "faults.h"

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
}  // namespace

void Faults::set(AnswerFault kind, unsigned count, uint8_t refuse_status, size_t answer_bytes) {
  kind_ = kind;
  remaining_ = count;
  forever_ = count == 0;
  refuse_status_ = refuse_status;
  answer_bytes_ = answer_bytes;
  only_cmd_.reset();
  only_sub_.reset();
}

AnswerFault Faults::take(Transport t, uint8_t cmd, uint8_t sub) {
  if (kind_ == AnswerFault::NONE) return kind_;
  if (only_cmd_ && *only_cmd_ != cmd) return AnswerFault::NONE;
  if (only_sub_ && *only_sub_ != sub) return AnswerFault::NONE;
  const bool serial_only = kind_ == AnswerFault::SHORT || kind_ == AnswerFault::LONG;
  if (serial_only && t != Transport::SERIAL) return AnswerFault::NONE;
  const AnswerFault k = kind_;
  if (!forever_ && --remaining_ == 0) kind_ = AnswerFault::NONE;
  return k;
}

void Faults::clear() {
  kind_ = AnswerFault::NONE;
  remaining_ = 0;
  forever_ = false;
  only_cmd_.reset();
  only_sub_.reset();
  slow_ms = 0;
  unplugged = false;
}

std::string Faults::describe() const {
  std::string out = "answer ";
  out += fault_name(kind_);
  if (kind_ != AnswerFault::NONE)
    out += forever_ ? " until-cleared" : " remaining " + std::to_string(remaining_);
  if (kind_ == AnswerFault::REFUSE) out += " status " + std::to_string(refuse_status_);
  if (only_cmd_) out += " only " + std::to_string(*only_cmd_);
  if (only_sub_) out += " " + std::to_string(*only_sub_);
  if (kind_ == AnswerFault::SHORT || kind_ == AnswerFault::LONG)
    out += " bytes " + std::to_string(answer_bytes_);
  out += "\nslow " + std::to_string(slow_ms);
  out += "\nunplugged " + std::string(unplugged ? "1" : "0");
  return out;
}

}  // namespace kx7::sim
