// The unit's two 512-byte buffers as the unit lays them out: the
// configuration (identity and settings) and the array buffer (live state of
// the mirror and both drives), with helpers for the fields the unit itself
// acts on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "protocol.h"

namespace kx7::sim {

namespace cfg {
constexpr size_t SIGNATURE = 0;  // 0x5A 0xA5
constexpr uint8_t SIG0 = 0x5A;
constexpr uint8_t SIG1 = 0xA5;
constexpr size_t BAUD = 4;
constexpr size_t LAZY_DELAY = 6;
constexpr size_t BEEP_DRIVE_FAILED = 7;
constexpr size_t BEEP_SINGLE_MODE = 8;
constexpr size_t BUZZER_OFF_MS = 14;  // 2 bytes
constexpr size_t COPY_PERCENT = 16;
constexpr size_t HW_LOGS = 22;
constexpr size_t COPY_TYPE = 27;
constexpr size_t RELEASE_TIME = 52;
constexpr size_t HOST_TYPE = 60;
constexpr size_t REJECT_COUNT = 62;
constexpr size_t BUZZER_MODE = 70;
constexpr size_t CH1_ERR_EXTRA = 71;
constexpr size_t BEEP_ON = 72;
constexpr size_t BEEP_OFF = 74;
constexpr size_t FW_BASE = 78;  // level pairs: low byte, high byte
constexpr size_t FW_UPGRADE = 80;
constexpr size_t FPGA_BASE = 82;
constexpr size_t FPGA_UPGRADE = 84;
constexpr size_t PRODUCT_TYPE = 104;
constexpr size_t PRODUCT_TYPE_LEN = 14;
constexpr size_t UNIT_SERIAL = 118;
constexpr size_t UNIT_SERIAL_LEN = 16;
constexpr size_t CH2_ERR_EXTRA = 183;
}  // namespace cfg

namespace arr {
constexpr size_t ARRAY_TYPE = 2;
constexpr size_t VARIANT = 3;
constexpr size_t ACTIVE_CHANNEL = 5;  // 0 = channel 1
constexpr size_t FAILURE_MARK = 10;
constexpr uint8_t DRIVE_FAILED_MARK = 0xAA;
constexpr size_t DATA_IDENTICAL = 12;
constexpr size_t MIRROR_MODE = 13;
constexpr size_t STATUS = 16;
constexpr size_t COUNT_WRITE = 21;  // 2 bytes each; shared by the host error log
constexpr size_t COUNT_EVENT = 25;
constexpr size_t COUNT_COPY_COMPARE = 27;
constexpr size_t COUNT_CHANNEL_ERROR = 29;
constexpr size_t STATUS_LED = 32;
constexpr size_t CAPACITY = 33;  // 8 bytes
constexpr size_t CH1_BLOCK = 64;
constexpr size_t CH2_BLOCK = 176;
constexpr size_t CH_BLOCK_SIZE = 112;
}  // namespace arr

// Offsets inside a channel block.
namespace chan {
constexpr size_t PRESENT = 0;
constexpr size_t STATE = 1;
constexpr uint8_t FAILED = 9;
constexpr size_t ERR1 = 5;
constexpr size_t ERR2 = 6;
constexpr size_t MODEL = 20;
constexpr size_t MODEL_LEN = 40;
constexpr size_t SERIAL = 60;
constexpr size_t SERIAL_LEN = 20;
constexpr size_t SECTORS = 96;  // 8 bytes
constexpr size_t LED = 104;
}  // namespace chan

// Array status codes the unit sets by itself.
namespace astat {
constexpr uint8_t IDLE = 0;
constexpr uint8_t IN_PROGRESS = 1;
constexpr uint8_t COMPLETED = 2;
constexpr uint8_t PENDING = 7;
constexpr uint8_t PAUSED = 9;
constexpr uint8_t PAUSED_ALT = 10;  // paused, as the unit also reports it
constexpr uint8_t TARGET_SMALLER = 11;
constexpr uint8_t LAST = 11;
}  // namespace astat

inline bool copy_paused(uint8_t status) {
  return status == astat::PAUSED || status == astat::PAUSED_ALT;
}

// LED state bytes (status LED at arr::STATUS_LED, channel LEDs at chan::LED).
namespace led {
constexpr uint8_t OFF = 0;
constexpr uint8_t GREEN = 1;
constexpr uint8_t GREEN_BLINK = 2;
constexpr uint8_t RED = 0x10;
constexpr uint8_t ORANGE = 0x11;
constexpr uint8_t RED_BLINK = 0x20;
constexpr uint8_t ORANGE_BLINK = 0x33;
}  // namespace led

constexpr int CHANNELS = 2;

// Offset of channel 1 or 2's block in the array buffer.
size_t channel_block(int channel);
bool valid_channel(int channel);
bool drive_present(const Block &array, int channel);
bool drive_failed(const Block &array, int channel);  // present and marked failed
bool drive_usable(const Block &array, int channel);  // present and not failed
uint64_t drive_sectors(const Block &array, int channel);
int active_channel(const Block &array);  // 1 or 2
int other_channel(int channel);

// Text stored as 2-byte words with the two characters of each pair swapped,
// blank-padded to len. False when the text is longer than len.
bool put_swapped_text(Block &b, size_t at, size_t len, const std::string &text);
// Plain text, blank-padded. False when too long.
bool put_text(Block &b, size_t at, size_t len, const std::string &text);

}  // namespace kx7::sim
