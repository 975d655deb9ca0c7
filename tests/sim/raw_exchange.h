// A bare-handed peer for testing kx7sim without the host's code: builds
// command buffers and exchanges them over the command file and the serial
// frame the way the host does.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kx7::test {

using RawBuffer = std::array<uint8_t, 1024>;

// Header as the host builds it (signature, fixed bytes, sequence, status
// 0xFF), with a valid checksum. Change bytes, then call seal() again.
RawBuffer make_command(uint8_t cmd, uint8_t sub, uint16_t seq = 0x1234);
void seal(RawBuffer &b);

uint64_t le(const uint8_t *p, int width);

// Write, flush, write again with O_DIRECT, read back. Returns the bytes read
// (the reply). The file is removed afterwards unless the reply says "not
// processed", as the host does.
RawBuffer file_exchange(const std::string &volume, const RawBuffer &cmd);

// Sends junk, then a frame with send bytes of cmd; collects the answer
// until expect bytes came or the line was quiet for quiet_ms.
std::vector<uint8_t> serial_exchange(const std::string &device, const RawBuffer &cmd, int send,
                                     int recv, size_t expect, int quiet_ms = 2000,
                                     const std::vector<uint8_t> &junk = {});

}  // namespace kx7::test
