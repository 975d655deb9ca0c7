// The one map of the unit's buffers: array buffer, configuration buffer and
// the progress counts of the reply header. Every screen reads fields through
// these names, never through bare numbers.
#pragma once

#include "link/kx7.h"

namespace kx7 {

namespace reply {
constexpr int LOG_BLOCK = 24;
constexpr int LOG_BLOCK_PARAM = 26;
constexpr int SECTORS_DONE = 44;   // 8 bytes
constexpr int SECTORS_TOTAL = 52;  // 8 bytes
}  // namespace reply

namespace arr {
constexpr int ARRAY_TYPE = 2;
constexpr int VARIANT = 3;
constexpr int ACTIVE_CHANNEL = 5;  // 0 = channel 1, 1 = channel 2
constexpr int FAILURE_MARK = 10;   // DRIVE_FAILED_MARK when a drive failed during the copy
constexpr int DATA_IDENTICAL = 12;
constexpr int MIRROR_MODE = 13;
constexpr int ARRAY_STATUS = 16;
constexpr int LOG_COUNT_WRITE = 21;  // also the host error log
constexpr int LOG_COUNT_EVENT = 25;
constexpr int LOG_COUNT_CP_CMP = 27;
constexpr int LOG_COUNT_CH_ERR = 29;
constexpr int STATUS_LED = 32;
constexpr int CAPACITY = 33;  // 8 bytes, sectors a copy percentage refers to
constexpr int CH1_BLOCK = 64;
constexpr int CH2_BLOCK = 176;
constexpr int CH_BLOCK_SIZE = 112;
constexpr unsigned char DRIVE_FAILED_MARK = 0xAA;
// Array type codes (byte ARRAY_TYPE) the firmware paths tell apart, and the
// variant (byte VARIANT) of the Mirvox type that has firmware of its own.
constexpr int TYPE_MIRVOX = 10;
constexpr int TYPE_KOPVANE = 11;
constexpr int TYPE_REPLUN = 14;
constexpr int VARIANT_BAYVOK = 15;
}  // namespace arr

// The channel block of channel 1 or 2; -1 for any other channel.
constexpr int get_ch_offset_from_channel_num(int channel) {
  return channel == 1 ? arr::CH1_BLOCK : channel == 2 ? arr::CH2_BLOCK : -1;
}

// Offsets inside a channel block.
namespace chb {
constexpr int PRESENT = 0;
constexpr int FAILED = 1;  // FAILED_CODE when the drive failed
constexpr int ERR_COUNT1 = 5;
constexpr int ERR_COUNT2 = 6;
constexpr int MODEL = 20;
constexpr int MODEL_LEN = 40;
constexpr int SERIAL = 60;
constexpr int SERIAL_LEN = 20;
constexpr int SECTORS = 96;  // 8 bytes
constexpr int LED = 104;
constexpr unsigned char FAILED_CODE = 9;
}  // namespace chb

// Array status codes.
namespace astat {
constexpr int IDLE = 0;
constexpr int REBUILD_IN_PROGRESS = 1;
constexpr int REBUILD_COMPLETED = 2;
constexpr int REBUILD_PENDING = 7;
constexpr int REBUILD_PAUSED = 9;
constexpr int REBUILD_PAUSED_ALT = 10;  // paused, as the unit also reports it
}  // namespace astat

namespace cfg {
constexpr int SIGNATURE = 0;  // 0x5A 0xA5
constexpr unsigned char SIG0 = 0x5A;
constexpr unsigned char SIG1 = 0xA5;
constexpr int BAUD_RATE = 4;
constexpr int LAZY_DELAY = 6;
constexpr int BEEP_DRIVE_FAILED = 7;
constexpr int BEEP_SINGLE_MODE = 8;
constexpr int BUZZER_OFF_TIME = 14;  // 2 bytes, milliseconds
constexpr int COPY_PERCENT = 16;
constexpr int HW_LOGS = 22;
constexpr int COPY_TYPE = 27;  // 0 full, 1 block
constexpr int RBLD_RELEASE_TIME = 52;
constexpr int HOST_TYPE = 60;
constexpr int REJECT_COUNT = 62;
constexpr int BUZZER_MODE = 70;
constexpr int ERR_COUNT_EXTRA = 7;  // added to a channel block offset: 71 and 183
constexpr int BEEP_ON_TIME = 72;
constexpr int BEEP_OFF_TIME = 74;
constexpr int FW_BASE = 78;
constexpr int FW_UPGRADE = 80;
constexpr int FPGA_BASE = 82;
constexpr int FPGA_UPGRADE = 84;
constexpr int PRODUCT_TYPE = 104;
constexpr int PRODUCT_TYPE_LEN = 14;
constexpr int UNIT_SERIAL = 118;
constexpr int UNIT_SERIAL_LEN = 16;
constexpr int COPY_FULL = 0;
constexpr int COPY_BLOCK = 1;
}  // namespace cfg

// Every field lies inside the 512-byte block it is read from.
static_assert(arr::CH1_BLOCK + arr::CH_BLOCK_SIZE == arr::CH2_BLOCK, "channel blocks are adjacent");
static_assert(arr::CH2_BLOCK + arr::CH_BLOCK_SIZE <= DATA_SIZE, "channel 2 block fits the array buffer");
static_assert(chb::LED < arr::CH_BLOCK_SIZE && chb::SECTORS + 8 <= arr::CH_BLOCK_SIZE &&
                  chb::SERIAL + chb::SERIAL_LEN <= chb::SECTORS && chb::MODEL + chb::MODEL_LEN == chb::SERIAL,
              "channel block fields fit their block");
static_assert(arr::CAPACITY + 8 <= arr::CH1_BLOCK, "capacity lies before the channel blocks");
static_assert(cfg::PRODUCT_TYPE + cfg::PRODUCT_TYPE_LEN == cfg::UNIT_SERIAL, "product type runs up to the serial number");
static_assert(cfg::UNIT_SERIAL + cfg::UNIT_SERIAL_LEN <= DATA_SIZE, "serial number fits the configuration buffer");
static_assert(arr::CH2_BLOCK + cfg::ERR_COUNT_EXTRA < DATA_SIZE, "error counter extras fit the configuration buffer");
static_assert(reply::SECTORS_TOTAL + 8 <= HEADER_SIZE, "progress counts lie in the reply header");
static_assert(sizeof(_kx7info::log_buff) == LOG_BLOCKS * DATA_SIZE, "eight 512-byte log blocks");

}  // namespace kx7
