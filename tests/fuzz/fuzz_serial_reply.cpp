// The serial reply as a hostile or confused line may deliver it: stale
// bytes, partial replies, other exchanges' answers, cut into arbitrary
// reads. Input: the request's command, sub-command and sequence bytes, the
// receive size, then the line's bytes; each byte of a small side table
// chooses how much one read delivers.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "internal/kx7-internal.h"

namespace {

[[noreturn]] void fail() { __builtin_trap(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  using namespace kx7;
  constexpr size_t HEAD = 4 + 2 + 8;
  if (size < HEAD) return 0;
  const reply_key key{data[0], data[1], data[2], data[3]};
  const int want = (data[4] | data[5] << 8) % (CMD_BUFF_SIZE + 1);
  const uint8_t *reads = data + 6;  // 8 read sizes, used in turn
  const uint8_t *line = data + HEAD;
  const size_t len = size - HEAD;

  serial_reply r;
  start_serial_reply(r, want, key);
  size_t fed = 0;
  for (int turn = 0; fed < len && !serial_reply_complete(r); ++turn) {
    const int room = serial_reply_room(r);
    if (room < 0 || r.have < 0 || r.have > r.want || r.want > CMD_BUFF_SIZE) fail();
    if (room == 0) break;  // want 0: nothing to gather
    const size_t chunk = std::min({static_cast<size_t>(1 + reads[turn % 8] * 4), len - fed, static_cast<size_t>(room)});
    std::memcpy(r.bytes + r.have, line + fed, chunk);
    serial_reply_took(r, static_cast<int>(chunk));
    fed += chunk;
    // Only bytes from the front are ever dropped: what is held is the line's
    // bytes from there on, and it may still answer the request.
    if (static_cast<size_t>(r.dropped) + static_cast<size_t>(r.have) != fed) fail();
    if (std::memcmp(r.bytes, line + r.dropped, static_cast<size_t>(r.have)) != 0) fail();
    if (!reply_may_answer(r.bytes, r.have, key)) fail();
  }
  // No place where this request's reply could have begun was passed over.
  for (long p = 0; p < r.dropped; ++p) {
    const size_t avail = std::min(static_cast<size_t>(want), fed - static_cast<size_t>(p));
    if (reply_may_answer(line + p, static_cast<int>(avail), key)) fail();
  }
  if (serial_reply_complete(r) && want >= HEADER_SIZE) {
    const int verdict = judge_reply(r.bytes, key);
    if (verdict != 0 && verdict != -1 && verdict != KX7_BUSY) fail();
    if (verdict == 0 && r.bytes[hdr::STATUS] != hdr::STATUS_DONE) fail();
    if (verdict == KX7_BUSY && r.bytes[hdr::STATUS] != hdr::STATUS_PENDING) fail();
  }
  return 0;
}
