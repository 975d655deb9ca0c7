/*
 * Carries out one command from either transport and builds the unit's reply. carry_out records the
 * command, then applies the test faults in turn: unplugged and no answer end early, and a refusal
 * answers with a status before the model runs. Only then are framing checked and the model run,
 * after which the flash read and answer-shape faults act on a command that was done. Peer holds
 * the state behind one mutex, which exchange, unplugged and control all take, so callers on
 * different threads never change it at once.
 */
#include "peer.h"

#include <cstring>

#include "bytes.h"
#include "clock.h"

namespace kx7::sim {

namespace {

bool has_signature(const Buffer &b) {
  return std::memcmp(&b[at::SIGNATURE], SIGNATURE, SIGNATURE_LEN) == 0;
}

// Buffer bytes a frame must carry for the unit to see the whole command.
int needed_send_size(const Buffer &b) {
  const auto c = static_cast<Cmd>(b[at::CMD]);
  // Writes to the buffer and flash programming carry a data block after the header; every other
  // command needs the header only.
  const bool data = c == Cmd::WRITE_BUFFER || (c == Cmd::FLASH && b[at::SUB] == sub::FLASH_PROGRAM);
  return data ? static_cast<int>(DATA_AT + BLOCK_BYTES) : static_cast<int>(HEADER_SIZE);
}

// Framing checks before the unit looks at the command itself.
uint8_t check_framing(const Buffer &cmd, Transport t, int send_size) {
  if (!has_signature(cmd)) return status::BAD_SIGNATURE;
  // Order matters: signature, then length (serial frames only), then checksum, so junk is reported
  // as a bad signature.
  if (t == Transport::SERIAL && send_size < needed_send_size(cmd)) return status::FRAME_TOO_SHORT;
  if (!checksum_ok(cmd)) return status::BAD_CHECKSUM;
  return status::DONE;
}

void finish_reply(Buffer &reply, const Buffer &cmd, uint8_t result) {
  reply[at::STATUS] = result;
  reply[at::ECHO_CMD] = cmd[at::CMD];
  reply[at::ECHO_SUB] = cmd[at::SUB];
  // Stored last, so the checksum covers the status and the echo.
  store_checksum(reply);
}

std::string refused(uint8_t code) { return "refused-" + std::to_string(code); }

bool is_flash(const Buffer &b, uint8_t mode) {
  return b[at::CMD] == static_cast<uint8_t>(Cmd::FLASH) && b[at::SUB] == mode;
}

uint32_t flash_address(const Buffer &b) { return static_cast<uint32_t>(get_le(&b[at::FLASH_ADDR], 4)); }

// The refusal status a flash fault gives this command, or 0.
uint8_t flash_refusal(const Faults &f, const Buffer &cmd) {
  const bool hit = f.flash_refuse_at && is_flash(cmd, sub::FLASH_PROGRAM) &&
                   block_holds(flash_address(cmd), *f.flash_refuse_at);
  return hit ? f.flash_refuse_status : 0;
}

// A read-back of the block that holds the mismatch address answers that
// byte inverted.
bool corrupt_flash_read(const Faults &f, const Buffer &cmd, Buffer &reply) {
  if (!f.flash_mismatch_at || !is_flash(cmd, sub::FLASH_READ)) return false;
  const uint32_t from = flash_address(cmd);
  if (!block_holds(from, *f.flash_mismatch_at)) return false;
  // The offset within the block: a mismatch at 0x1010 read from 0x1000 flips reply byte DATA_AT +
  // 16.
  reply[DATA_AT + (*f.flash_mismatch_at - from)] ^= 0xFF;
  return true;
}

// The answer faults that act on a command the unit carried out.
void shape_answer(const Faults &f, AnswerFault fault, const Buffer &cmd, Answer &a, Received &rec) {
  if (fault == AnswerFault::BAD_ECHO) {
    a.bytes[at::ECHO_CMD] = static_cast<uint8_t>(~cmd[at::CMD]);
    // The checksum is stored again, so only the echo is wrong.
    store_checksum(a.bytes);
    rec.outcome = "badecho";
  } else if (fault == AnswerFault::SHORT || fault == AnswerFault::LONG) {
    a.length = f.answer_bytes();
    rec.outcome = fault == AnswerFault::SHORT ? "short" : "long";
  }
}

}  // namespace

Answer carry_out(SimState &s, const Buffer &cmd, Transport t, int send_size, int recv_size,
                 uint64_t now_ns) {
  Received &rec = s.received.add(t, cmd, send_size, recv_size);
  Answer a;
  a.bytes = cmd;
  // A negative recv_size answers the whole buffer.
  a.length = recv_size >= 0 ? static_cast<size_t>(recv_size) : BUFFER_SIZE;
  // The slow delay applies to every answer below, refused or silent ones included.
  a.delay_ms = s.faults.slow_ms;
  if (s.faults.unplugged) {
    a.silent = true;
    rec.outcome = "unplugged";
    return a;
  }
  const AnswerFault fault = s.faults.take(t, cmd);
  if (fault == AnswerFault::NO_ANSWER) {
    rec.outcome = "noanswer";
    return a;
  }
  // A queued refusal takes precedence over the flash fault; either answers without running the
  // model or checking framing.
  const uint8_t refusal = fault == AnswerFault::REFUSE ? s.faults.refuse_status() : flash_refusal(s.faults, cmd);
  if (refusal != 0) {
    finish_reply(a.bytes, cmd, refusal);
    rec.outcome = refused(refusal);
    return a;
  }
  uint8_t result = check_framing(cmd, t, send_size);
  if (result == status::DONE) result = s.model.execute(cmd, a.bytes, now_ns);
  const bool corrupt = result == status::DONE && corrupt_flash_read(s.faults, cmd, a.bytes);
  finish_reply(a.bytes, cmd, result);
  rec.outcome = result != status::DONE ? refused(result) : corrupt ? "corrupt" : "done";
  // Answer-shape faults apply only to a command that was done.
  if (result == status::DONE) shape_answer(s.faults, fault, cmd, a, rec);
  return a;
}

Answer Peer::exchange(const Buffer &cmd, Transport t, int send_size, int recv_size) {
  std::lock_guard<std::mutex> lock(m_);
  return carry_out(s_, cmd, t, send_size, recv_size, monotonic_ns());
}

bool Peer::unplugged() {
  std::lock_guard<std::mutex> lock(m_);
  return s_.faults.unplugged;
}

ControlReply Peer::control(const std::string &line) {
  std::lock_guard<std::mutex> lock(m_);
  return run_control(s_, line, monotonic_ns());
}

}  // namespace kx7::sim
