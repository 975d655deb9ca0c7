// Small byte helpers: little-endian numbers, the buffer checksum, hex text
// and number parsing for the control protocol.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "protocol.h"

namespace kx7::sim {

uint64_t get_le(const uint8_t *p, size_t width);
void put_le(uint8_t *p, uint64_t value, size_t width);

// 16-bit wrapping sum of all 1024 bytes with the checksum bytes taken as 0.
uint16_t buffer_checksum(const Buffer &buf);
bool checksum_ok(const Buffer &buf);
void store_checksum(Buffer &buf);

// "5a a5 00", at most per_line bytes on a line, lines joined by '\n'.
std::string to_hex(const uint8_t *p, size_t n, size_t per_line = 16);
// Tokens of hex digits: one or two digits give one byte, longer even-length
// tokens several bytes. nullopt on anything else.
std::optional<std::vector<uint8_t>> parse_hex(const std::vector<std::string> &tokens);
// Decimal, or hexadecimal with a 0x prefix. nullopt on junk or overflow.
std::optional<uint64_t> parse_number(const std::string &text);

}  // namespace kx7::sim
