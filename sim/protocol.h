// The unit's side of the wire: command buffer layout, status codes, command
// codes and the serial frame. The simulator keeps its own numbers instead of
// sharing the host's headers, so a wrong offset on either side shows up in
// tests instead of being mirrored.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace kx7::sim {

constexpr size_t BUFFER_SIZE = 1024;
constexpr size_t HEADER_SIZE = 256;
constexpr size_t DATA_AT = 256;
constexpr size_t BLOCK_BYTES = 512;

using Buffer = std::array<uint8_t, BUFFER_SIZE>;
using Block = std::array<uint8_t, BLOCK_BYTES>;

// Offsets in the command buffer header (a reply header has the same layout).
namespace at {
constexpr size_t SIGNATURE = 0;
constexpr size_t CMD = 8;
constexpr size_t SUB = 9;
constexpr size_t SEQ = 18;  // 2 bytes
constexpr size_t STATUS = 20;
constexpr size_t ECHO_CMD = 22;
constexpr size_t ECHO_SUB = 23;
constexpr size_t PARAM0 = 24;  // also the log block number
constexpr size_t PARAM1 = 25;
constexpr size_t PARAM2 = 26;
constexpr size_t PARAM3 = 27;
constexpr size_t SECTORS_DONE = 44;   // 8 bytes, reply to an array read
constexpr size_t SECTORS_TOTAL = 52;  // 8 bytes, reply to an array read
constexpr size_t FLASH_ADDR = 60;     // 4 bytes
constexpr size_t CHECKSUM = 254;      // 2 bytes
}  // namespace at

constexpr char SIGNATURE[] = "VEMT%";
constexpr size_t SIGNATURE_LEN = 5;

// Byte 20 of a reply. Everything but DONE and NOT_PROCESSED is a refusal.
namespace status {
constexpr uint8_t DONE = 0;
constexpr uint8_t BAD_CHECKSUM = 2;
constexpr uint8_t BAD_SIGNATURE = 3;    // serial only: the file needs the signature to count
constexpr uint8_t UNKNOWN_COMMAND = 4;  // unknown command or sub-command
constexpr uint8_t BAD_PARAMETER = 5;    // markers, check word, address, block number
constexpr uint8_t NOT_NOW = 6;          // not possible in the unit's present state
constexpr uint8_t FRAME_TOO_SHORT = 7;  // serial send size too small for the command
constexpr uint8_t NOT_PROCESSED = 0xFF;
}  // namespace status

enum class Cmd : uint8_t {
  SET_POINTERS = 1,
  RESET_POINTERS = 2,
  SELECT_CHANNEL = 3,
  READ_BUFFER = 4,
  WRITE_BUFFER = 5,
  BUZZER = 8,
  FACTORY_DEFAULTS = 10,
  REBUILD = 11,
  FLASH = 12,
};

namespace sub {
constexpr uint8_t CONFIG = 0;
constexpr uint8_t ARRAY = 2;
constexpr uint8_t FLASH_VALIDATE = 1;     // set pointers
constexpr uint8_t FLASH_HIGH_WINDOW = 8;  // set pointers
constexpr uint8_t FLASH_INVALIDATE = 1;   // reset pointers
constexpr uint8_t FLASH_READ = 0;
constexpr uint8_t FLASH_PROGRAM = 2;
constexpr uint8_t COPY_START = 2;
constexpr uint8_t COPY_PAUSE = 254;
constexpr uint8_t COPY_STOP = 255;
}  // namespace sub

// Marker bytes 24/25 that guard erasing and programming the flash.
constexpr uint8_t ERASE_MARK0 = 0x11;
constexpr uint8_t ERASE_MARK1 = 0x22;
constexpr uint8_t PROGRAM_MARK0 = 0x22;
constexpr uint8_t PROGRAM_MARK1 = 0x11;

// Serial frame: 16-byte header, then send-size bytes of the buffer.
namespace frame {
constexpr char MAGIC[] = "remote";
constexpr size_t MAGIC_LEN = 6;
constexpr size_t HEADER_SIZE = 16;
constexpr size_t SEND_AT = 7;  // 2 bytes
constexpr size_t RECV_AT = 9;  // 2 bytes
constexpr size_t END_AT = 15;
constexpr uint8_t END = 0x0D;
}  // namespace frame

enum class Transport { FILE, SERIAL };

}  // namespace kx7::sim
