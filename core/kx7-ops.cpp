// The unit's operations: one command buffer exchange each.
#include <cstring>

#include "kx7-internal.h"

namespace kx7 {

namespace {
constexpr const char *SOURCE = "read_buffers";

// Holds one command buffer. Callers may change header bytes after construction, and send() sets
// the checksum just before sending, so it covers those changes. The transports read the reply over
// the same bytes, so after send() c.buf holds the unit's answer.
struct command {
  unsigned char buf[CMD_BUFF_ALLOC];
  command(unsigned char code, int sub) {
    init_kx7_buffer(buf);
    buf[hdr::CMD] = code;
    buf[hdr::SUB] = static_cast<unsigned char>(sub);  // -1 and -2 go out as 255 and 254
  }
  int send(_kx7info *info) {
    set_kx7buff_chksum(buf);
    return send_command_kx7(info, buf) == -1 ? -1 : 0;
  }
};

// These five log sub-commands each read one log block into log_buff, chosen by the block number
// from the previous reply.
bool is_log_read(int sub) {
  return sub == BUFF_LOG_EVENT || sub == BUFF_LOG_CP_CMP || sub == BUFF_LOG_WRITE || sub == BUFF_LOG_CH_ERR ||
         sub == BUFF_LOG_HOST_ERR;
}

// Only these three log reads also echo the previous reply's PARAM2 byte to the unit.
bool log_read_carries_param(int sub) {
  return sub == BUFF_LOG_EVENT || sub == BUFF_LOG_CP_CMP || sub == BUFF_LOG_WRITE;
}

// A null result means the reply's data area is dropped and only its header is kept.
unsigned char *read_target(_kx7info *info, int sub, unsigned block) {
  if (sub == BUFF_CONFIG) return info->config_buff;
  if (sub == BUFF_ARRAY) return info->array_buff;
  if (is_log_read(sub)) return info->log_buff[block];
  return nullptr;
}

// Writes the low byte first: 0x01020304 becomes 04 03 02 01.
void put_le32(unsigned char *p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = (v >> (8 * i)) & 0xFF;
}

// Sum of the 256 little-endian 16-bit words of one 512-byte block.
uint32_t flash_check_word(const unsigned char *block) {
  uint32_t sum = 0;
  // Bytes 0x34 and 0x12 add 0x1234. The sum is 32 bits wide, and flash_support sends only its low
  // 16 bits.
  for (int i = 0; i < DATA_SIZE; i += 2) sum += block[i] + 256u * block[i + 1];
  return sum;
}
}  // namespace

// The log block number comes from reply_header, the header of the last reply. It is checked before
// anything is sent.
int read_buffers(_kx7info *info, int sub) {
  const unsigned block = info->reply_header[hdr::PARAM0];
  if (is_log_read(sub) && block >= LOG_BLOCKS) {
    log_device_error(SOURCE, "log block %u out of range", block);
    return -1;
  }
  command c(CMD_READ_BUFFER, sub);
  if (is_log_read(sub)) {
    c.buf[hdr::PARAM0] = static_cast<unsigned char>(block);
    if (log_read_carries_param(sub)) c.buf[hdr::PARAM2] = info->reply_header[hdr::PARAM2];
  }
  if (c.send(info) != 0) return -1;
  // The reply header is saved for every sub-command, so the next log read takes its block and
  // PARAM2 from it.
  std::memcpy(info->reply_header, c.buf, HEADER_SIZE);
  if (unsigned char *target = read_target(info, sub, block)) std::memcpy(target, c.buf + DATA_OFFSET, DATA_SIZE);
  return 0;
}

// Only the config buffer carries data. Every other sub-command goes out with a zeroed data area.
int write_buffers(_kx7info *info, int sub) {
  command c(CMD_WRITE_BUFFER, sub);
  if (sub == BUFF_CONFIG) std::memcpy(c.buf + DATA_OFFSET, info->config_buff, DATA_SIZE);
  return c.send(info);
}

int set_factory_defaults(_kx7info *info, int group) { return command(CMD_FACTORY_DEFAULTS, group).send(info); }

int rebuild_compare(_kx7info *info, int action) { return command(CMD_REBUILD_COMPARE, action).send(info); }

int set_pointers(_kx7info *info, int value) { return command(CMD_SET_POINTERS, value).send(info); }

int buzzer_control(_kx7info *info, int value) { return command(CMD_BUZZER, value).send(info); }

int select_active_channel(_kx7info *info, int channel) {
  // Callers count channels from 1 and the unit from 0. Channel 1 is sent as 0.
  return command(CMD_SELECT_CHANNEL, channel - 1).send(info);
}

// image is read only when value is 1. That case adds the two marker bytes and image byte 95.
int reset_pointers(_kx7info *info, int value, const FlashData *image) {
  command c(CMD_RESET_POINTERS, value);
  if (value == 1) {
    c.buf[hdr::PARAM0] = 0x11;
    c.buf[hdr::PARAM1] = 0x22;
    c.buf[hdr::PARAM2] = image->image[95];
  }
  return c.send(info);
}

int flash_support(_kx7info *info, int mode, const FlashData *image, int offset) {
  // The largest offset is FLASH_IMAGE_SIZE - DATA_SIZE, so a whole block starting at offset stays
  // inside image.
  if (offset < 0 || offset > FLASH_IMAGE_SIZE - DATA_SIZE) {
    log_device_error("flash_support", "offset %d outside the firmware image", offset);
    return -1;
  }
  command c(CMD_FLASH_SUPPORT, mode);
  if (mode == 2) {
    const unsigned char *block = image->image + offset;
    const uint32_t sum = flash_check_word(block);
    c.buf[hdr::PARAM0] = 0x22;
    c.buf[hdr::PARAM1] = 0x11;
    // Check word 0x0001ABCD is sent as CD, then AB.
    c.buf[hdr::PARAM2] = sum & 0xFF;
    c.buf[hdr::PARAM3] = (sum >> 8) & 0xFF;
    std::memcpy(c.buf + DATA_OFFSET, block, DATA_SIZE);
  }
  // Every mode carries the flash address. With base 0x1000000 and offset 0x200, the bytes are 00
  // 02 00 01.
  put_le32(c.buf + hdr::FLASH_ADDR, static_cast<uint32_t>(image->base) + static_cast<uint32_t>(offset));
  if (c.send(info) != 0) return -1;
  if (mode == 0) std::memcpy(info->flash_buff, c.buf + DATA_OFFSET, DATA_SIZE);
  return 0;
}

}  // namespace kx7
