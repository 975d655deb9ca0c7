// Whether a reply answers its request: the sequence bytes and the unit's
// echo of the command must match, so that a late answer to an earlier
// exchange (or another program's) never becomes this exchange's data.
#include "link/reply-check.h"

#include <cstring>

namespace kx7 {

reply_key key_of(const unsigned char *request) {
  return {request[hdr::CMD], request[hdr::SUB], request[hdr::SEQ_LO], request[hdr::SEQ_HI]};
}

bool reply_may_answer(const unsigned char *reply, int len, reply_key key) {
  if (len > hdr::SEQ_LO && reply[hdr::SEQ_LO] != key.seq_lo) return false;
  if (len > hdr::SEQ_HI && reply[hdr::SEQ_HI] != key.seq_hi) return false;
  // Not processed yet: the unit has not echoed anything.
  if (len <= hdr::STATUS || reply[hdr::STATUS] == hdr::STATUS_PENDING) return true;
  if (len > hdr::ECHO_CMD && reply[hdr::ECHO_CMD] != key.cmd) return false;
  if (len > hdr::ECHO_SUB && reply[hdr::ECHO_SUB] != key.sub) return false;
  return true;
}

int judge_reply(const unsigned char *reply, reply_key key) {
  if (!reply_may_answer(reply, HEADER_SIZE, key)) return -1;
  if (reply[hdr::STATUS] == hdr::STATUS_PENDING) return KX7_BUSY;
  return reply[hdr::STATUS] == hdr::STATUS_DONE ? 0 : -1;
}

void start_serial_reply(serial_reply &r, int want, reply_key key) {
  r.have = 0;
  r.want = want < 0 ? 0 : (want > CMD_BUFF_SIZE ? CMD_BUFF_SIZE : want);
  r.dropped = 0;
  r.key = key;
}

void serial_reply_took(serial_reply &r, int n) {
  if (n <= 0) return;
  const int room = serial_reply_room(r);
  r.have += n < room ? n : room;
  if (reply_may_answer(r.bytes, r.have, r.key)) return;
  // Resynchronise on the first later byte where this reply may begin.
  int from = 1;
  while (from < r.have && !reply_may_answer(r.bytes + from, r.have - from, r.key)) ++from;
  std::memmove(r.bytes, r.bytes + from, static_cast<size_t>(r.have - from));
  r.have -= from;
  r.dropped += from;
}

}  // namespace kx7
