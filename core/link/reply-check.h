// Whether a reply answers the request it is read for: the sequence bytes
// and, once processed, the echo of the command; and a serial reply gathered
// from whatever the line delivers.
#pragma once

#include "link/kx7.h"

namespace kx7 {

// What a reply must carry to answer one request: the request's sequence
// bytes and, once the unit has processed it, its command and sub-command.
struct reply_key {
  unsigned char cmd;
  unsigned char sub;
  unsigned char seq_lo;
  unsigned char seq_hi;
};
reply_key key_of(const unsigned char *request);

// True when the first `len` bytes of `reply` (any length, even a header
// still arriving) agree with the request: a stale reply to another
// exchange, or a processed one with the wrong echo, does not.
bool reply_may_answer(const unsigned char *reply, int len, reply_key key);

// A whole reply header: 0 done, KX7_BUSY not processed yet, -1 refused or
// not an answer to this request (wrong sequence or echo).
int judge_reply(const unsigned char *reply, reply_key key);

// A reply arriving on the serial line, gathered from whatever the line
// delivers: bytes that cannot begin this request's reply (the tail of a
// late answer to an earlier exchange) are dropped until `want` bytes that
// may answer it are held. Never holds more than CMD_BUFF_SIZE bytes.
struct serial_reply {
  unsigned char bytes[CMD_BUFF_SIZE];
  int have = 0;
  int want = 0;
  long dropped = 0;  // bytes thrown away so far
  reply_key key{};
};
void start_serial_reply(serial_reply &r, int want, reply_key key);
// Room for the next bytes read from the line: at most `room` bytes at
// `bytes + have`; then took(r, n) with the count actually read.
inline int serial_reply_room(const serial_reply &r) { return r.want - r.have; }
void serial_reply_took(serial_reply &r, int n);
inline bool serial_reply_complete(const serial_reply &r) { return r.want > 0 && r.have == r.want; }

}  // namespace kx7
