// The unit's operations: one command buffer exchange each.
#include <cstring>

#include "link/bytes.h"
#include "internal/kx7-internal.h"

namespace kx7 {

namespace {
// Names the source of the log line written when a log read asks for a block outside log_buff.
constexpr const char *SOURCE = "read_buffers";

// One exchange buffer: init_kx7_buffer prepares it, then the command code goes to byte 8 and the
// sub-command to byte 9; callers may fill parameters and data in buf before calling send.
struct command {
  unsigned char buf[CMD_BUFF_ALLOC];
  command(unsigned char code, int sub) {
    init_kx7_buffer(buf);
    buf[hdr::CMD] = code;
    buf[hdr::SUB] = static_cast<unsigned char>(sub);  // -1 and -2 go out as 255 and 254
  }
  // 0, -1 or KX7_BUSY: an unanswered exchange is reported as such, so that
  // no caller can take the unanswered buffer for the unit's data.
  int send(_kx7info *info) {
    // The checksum is set at send time, so parameters written into buf after construction are
    // covered by it.
    set_kx7buff_chksum(buf);
    return send_command_kx7(info, buf);
  }
};

// The five sub-commands whose data block lands in a row of log_buff instead of config_buff or
// array_buff.
bool is_log_read(int sub) {
  return sub == BUFF_LOG_EVENT || sub == BUFF_LOG_CP_CMP || sub == BUFF_LOG_WRITE || sub == BUFF_LOG_CH_ERR ||
         sub == BUFF_LOG_HOST_ERR;
}

// Only the event, copy/compare and write logs repeat PARAM2 of the previous reply in their
// request; the channel-error and host-error logs do not.
bool log_read_carries_param(int sub) {
  return sub == BUFF_LOG_EVENT || sub == BUFF_LOG_CP_CMP || sub == BUFF_LOG_WRITE;
}

// Null for any other sub-command, so a successful read of it keeps only the reply header.
unsigned char *read_target(_kx7info *info, int sub, unsigned block) {
  if (sub == BUFF_CONFIG) return info->config_buff;
  if (sub == BUFF_ARRAY) return info->array_buff;
  if (is_log_read(sub)) return info->log_buff[block];
  return nullptr;
}

}  // namespace

// The log block comes from PARAM0 of the last stored reply header: with PARAM0 = 3 a log read goes
// out with block 3 and its data lands in log_buff[3]; 8 or more is refused before anything is
// sent.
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
  const int result = c.send(info);
  if (result != 0) return result;
  // The header is stored only on success, so the next log read takes its block from an answered
  // reply.
  std::memcpy(info->reply_header, c.buf, HEADER_SIZE);
  if (unsigned char *target = read_target(info, sub, block)) std::memcpy(target, c.buf + DATA_OFFSET, DATA_SIZE);
  return 0;
}

// Only the configuration write carries data; for any other sub-command the data block goes out as
// init_kx7_buffer left it.
int write_buffers(_kx7info *info, int sub) {
  command c(CMD_WRITE_BUFFER, sub);
  if (sub == BUFF_CONFIG) std::memcpy(c.buf + DATA_OFFSET, info->config_buff, DATA_SIZE);
  return c.send(info);
}

int set_factory_defaults(_kx7info *info, int group) { return command(CMD_FACTORY_DEFAULTS, group).send(info); }

int rebuild_compare(_kx7info *info, int action) { return command(CMD_REBUILD_COMPARE, action).send(info); }

int set_pointers(_kx7info *info, int value) { return command(CMD_SET_POINTERS, value).send(info); }

int buzzer_control(_kx7info *info, int value) { return command(CMD_BUZZER, value).send(info); }

// Callers count channels from 1 and the request from 0: channel 1 goes out as sub-command 0.
int select_active_channel(_kx7info *info, int channel) {
  return command(CMD_SELECT_CHANNEL, channel - 1).send(info);
}

int reset_pointers(_kx7info *info, int value, const FlashData *image) {
  command c(CMD_RESET_POINTERS, value);
  // Only the invalidate reset carries the two marks and one byte taken from the firmware image.
  if (value == flash::RESET_INVALIDATE) {
    c.buf[hdr::PARAM0] = flash::RESET_MARK0;
    c.buf[hdr::PARAM1] = flash::RESET_MARK1;
    c.buf[hdr::PARAM2] = image->image[flash::RESET_IMAGE_BYTE];
  }
  return c.send(info);
}

int flash_support(_kx7info *info, int mode, const FlashData *image, int offset) {
  // The whole 512-byte block must lie inside the image: FLASH_IMAGE_SIZE - 512 is the last offset
  // accepted.
  if (offset < 0 || offset > FLASH_IMAGE_SIZE - DATA_SIZE) {
    log_device_error("flash_support", "offset %d outside the firmware image", offset);
    return -1;
  }
  command c(CMD_FLASH_SUPPORT, mode);
  if (mode == flash::WRITE) {
    const unsigned char *block = image->image + offset;
    c.buf[hdr::PARAM0] = flash::WRITE_MARK0;
    c.buf[hdr::PARAM1] = flash::WRITE_MARK1;
    put_le16(c.buf + hdr::PARAM2, flash_check_word(block));
    std::memcpy(c.buf + DATA_OFFSET, block, DATA_SIZE);
  }
  // Every mode carries the address, the image base plus the offset, in bytes 60 to 63.
  put_le32(c.buf + hdr::FLASH_ADDR, static_cast<uint32_t>(image->base) + static_cast<uint32_t>(offset));
  const int result = c.send(info);
  // A flash read fills flash_buff only when the unit answered done.
  if (result == 0 && mode == flash::READ) std::memcpy(info->flash_buff, c.buf + DATA_OFFSET, DATA_SIZE);
  return result;
}

}  // namespace kx7
