// Building a command buffer: fixed header bytes, sequence number, checksum.
#include <cstring>

#include "link/kx7.h"

namespace kx7 {

namespace {
// Only the low 16 bits reach the buffer. 0x1234 goes out as 34, then 12, and the header values
// repeat after every 0x10000 buffers.
unsigned int sequence = 0x1234;  // process-wide, never reset

constexpr unsigned char SIGNATURE[] = {0x56, 0x45, 0x4D, 0x54, 0x25};  // "VEMT%"
}  // namespace

void init_kx7_buffer(unsigned char *buf) {
  std::memset(buf, 0, CMD_BUFF_ALLOC);
  std::memcpy(buf, SIGNATURE, sizeof SIGNATURE);
  buf[5] = 0x01;
  buf[6] = 0xB0;
  buf[7] = 0xFD;
  buf[11] = 0xAA;
  buf[12] = 0x55;
  buf[17] = 0xA5;
  buf[hdr::SEQ_LO] = sequence & 0xFF;
  buf[hdr::SEQ_HI] = (sequence >> 8) & 0xFF;
  // The outgoing status is "pending". judge_reply reads the same byte back as busy until the unit
  // changes it.
  buf[hdr::STATUS] = hdr::STATUS_PENDING;
  buf[21] = 0xFF;
  ++sequence;
}

// A 16-bit sum that wraps on overflow, over the whole buffer except the two checksum bytes.
uint16_t kx7_buffer_chksum(const unsigned char *buf) {
  uint16_t sum = 0;
  for (int i = 0; i < CMD_BUFF_SIZE; ++i) {
    if (i == hdr::CHKSUM_LO || i == hdr::CHKSUM_HI) continue;
    sum = static_cast<uint16_t>(sum + buf[i]);
  }
  return sum;
}

void set_kx7buff_chksum(unsigned char *buf) {
  buf[hdr::CHKSUM_LO] = 0;
  buf[hdr::CHKSUM_HI] = 0;
  const uint16_t sum = kx7_buffer_chksum(buf);
  buf[hdr::CHKSUM_LO] = sum & 0xFF;
  buf[hdr::CHKSUM_HI] = sum >> 8;
}

}  // namespace kx7
