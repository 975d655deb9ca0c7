// Device link: the command buffer, its two transports and the unit operations.
#pragma once

#include <cstdint>

#include "link/flash-data.h"

namespace kx7 {

constexpr int KX7_BUSY = -20;          // no answer after every retry
constexpr int CMD_BUFF_SIZE = 1024;     // one exchange with the unit
constexpr int CMD_BUFF_ALLOC = 1025;    // init_kx7_buffer clears one spare byte
constexpr int HEADER_SIZE = 256;
constexpr int DATA_OFFSET = 256;        // the 512-byte data block
constexpr int DATA_SIZE = 512;
constexpr int LOG_BLOCKS = 8;
constexpr int PATH_MAX_KX7 = 10000;
constexpr int SEND_ATTEMPTS = 20;
constexpr int RETRY_PAUSE_MS = 100;

// Command buffer header offsets.
namespace hdr {
constexpr int CMD = 8;
constexpr int SUB = 9;
constexpr int SEQ_LO = 18;
constexpr int SEQ_HI = 19;
constexpr int STATUS = 20;
constexpr int ECHO_CMD = 22;
constexpr int ECHO_SUB = 23;
constexpr int PARAM0 = 24;
constexpr int PARAM1 = 25;
constexpr int PARAM2 = 26;
constexpr int PARAM3 = 27;
constexpr int FLASH_ADDR = 60;          // 4 bytes, little-endian
constexpr int CHKSUM_LO = 254;
constexpr int CHKSUM_HI = 255;
constexpr unsigned char STATUS_PENDING = 0xFF;
constexpr unsigned char STATUS_DONE = 0;
}  // namespace hdr

// Command codes (byte 8).
enum kx7_cmd : unsigned char {
  CMD_SET_POINTERS = 1,
  CMD_RESET_POINTERS = 2,
  CMD_SELECT_CHANNEL = 3,
  CMD_READ_BUFFER = 4,
  CMD_WRITE_BUFFER = 5,
  CMD_BUZZER = 8,
  CMD_FACTORY_DEFAULTS = 10,
  CMD_REBUILD_COMPARE = 11,
  CMD_FLASH_SUPPORT = 12,
};

// Read/write sub-commands (byte 9 of commands 4 and 5).
enum kx7_buffer_sub : int {
  BUFF_CONFIG = 0,
  BUFF_ARRAY = 2,
  BUFF_LOG_EVENT = 3,
  BUFF_LOG_CP_CMP = 4,
  BUFF_LOG_WRITE = 5,
  BUFF_LOG_CH_ERR = 7,
  BUFF_LOG_HOST_ERR = 8,
};

// rebuild_compare actions.
constexpr int RBLD_START = 2;
constexpr int RBLD_STOP = -1;   // goes out as 255
constexpr int RBLD_PAUSE = -2;  // goes out as 254

// set_factory_defaults groups.
constexpr int DEFAULTS_ALL = 1;
constexpr int DEFAULTS_STARTUP = 2;
constexpr int DEFAULTS_BUZZER = 3;
constexpr int DEFAULTS_RAID_UNIT = 4;

constexpr int TRANSPORT_FILE = 0;
constexpr int TRANSPORT_SERIAL = 1;

// The device record: one per program, for its whole run.
struct _kx7info {
  char path[PATH_MAX_KX7 + 1];
  unsigned char reply_header[HEADER_SIZE + 1];
  unsigned char array_buff[DATA_SIZE + 1];
  unsigned char config_buff[DATA_SIZE + 1];
  unsigned char flash_buff[DATA_SIZE + 1];
  unsigned char log_buff[LOG_BLOCKS][DATA_SIZE];
  int32_t transport;
};

// Buffer building.
void init_kx7_buffer(unsigned char *buf);
void set_kx7buff_chksum(unsigned char *buf);
uint16_t kx7_buffer_chksum(const unsigned char *buf);

// Transports. Each returns 0, -1 or KX7_BUSY.
int send_command_kx7(_kx7info *info, unsigned char *buf);
int send_command_kx7_file(_kx7info *info, unsigned char *buf);
int send_command_kx7_serial_port(_kx7info *info, unsigned char *buf);

// Discovery.
int kx7_find_adapter(_kx7info *info);
void set_use_serial_only(int on);
// Whether the unit found is still where it was: its volume still in the
// mount table, or its serial device still there. A program that keeps
// running (the monitor) searches again when it is not.
bool kx7_unit_present(const _kx7info *info);
// The search reads the unit's configuration; a program that starts by
// showing it uses that copy instead of reading it again. True while the
// record holds exactly what the search read and nothing but reads has gone
// to the unit through it since.
bool config_from_search(const _kx7info *info);
// 0 when info->config_buff holds the unit's configuration: the search's
// copy (no exchange) while config_from_search, else read_buffers(info, 0).
// A read that must see what the unit holds now, such as the one before a
// write, calls read_buffers itself.
int read_config_once(_kx7info *info);

// Operations: 0 done, -1 failed or refused, KX7_BUSY never answered.
// A read (and a flash read) copies data into the record only on 0: an
// unanswered or refused reply never becomes data, so callers of a read
// treat every non-zero result as a failed read. A command that changes the
// unit may still be carried out after KX7_BUSY; its callers go on unless
// the result is -1 (command_sent), except where every step must be
// confirmed (the firmware upgrade).
int read_buffers(_kx7info *info, int sub);
int write_buffers(_kx7info *info, int sub);
int set_factory_defaults(_kx7info *info, int group);
int rebuild_compare(_kx7info *info, int action);
int set_pointers(_kx7info *info, int value);
int reset_pointers(_kx7info *info, int value, const FlashData *image);
int flash_support(_kx7info *info, int mode, const FlashData *image, int offset);
int buzzer_control(_kx7info *info, int value);
int select_active_channel(_kx7info *info, int channel);

// Device-link failures are written to the application log unless this is
// turned off: the monitor, retrying a unit that does not answer, keeps the
// first failure and then only the changes of state.
void set_device_error_logging(int on);

// True when the last exchange of this thread failed because the unit
// answered it with a refusal: the command was not carried out. False after
// a success, an exchange never answered and a failure of the transport,
// after which the unit may or may not have acted.
bool last_exchange_refused();

// A command that changes the unit counts as sent unless it failed outright.
inline bool command_sent(int result) { return result != -1; }

}  // namespace kx7
