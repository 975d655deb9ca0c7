#include "flash-memory.h"

#include <cstdio>
#include <cstring>

namespace kx7::sim {

FlashMemory::FlashMemory() : low_(WINDOW), high_(WINDOW) {
  // The firmware the unit shipped with: anything but erased bytes.
  for (uint32_t i = 0; i < WINDOW; ++i) {
    low_[i] = static_cast<uint8_t>((i * 13 + 7) & 0x7F);
    high_[i] = low_[i];
  }
}

uint16_t flash_check_word(const uint8_t *block) {
  uint32_t sum = 0;
  for (size_t i = 0; i < BLOCK_BYTES; i += 2) sum += block[i] + 256u * block[i + 1];
  return static_cast<uint16_t>(sum & 0xFFFF);
}

void FlashMemory::erase(uint8_t image_byte95) {
  valid_ = false;
  image_byte95_ = image_byte95;
  ++erase_count_;
  std::memset(low_.data(), 0xFF, low_.size());
  std::memset(high_.data(), 0xFF, high_.size());
}

uint8_t *FlashMemory::locate(uint32_t address, size_t len, bool need_selection) {
  const uint64_t end = static_cast<uint64_t>(address) + len;
  if (address >= LOW_BASE && end <= uint64_t{LOW_BASE} + WINDOW) return &low_[address - LOW_BASE];
  if (address >= HIGH_BASE && end <= uint64_t{HIGH_BASE} + WINDOW &&
      (high_selected_ || !need_selection))
    return &high_[address - HIGH_BASE];
  return nullptr;
}

const uint8_t *FlashMemory::locate(uint32_t address, size_t len) const {
  return const_cast<FlashMemory *>(this)->locate(address, len, false);
}

uint8_t FlashMemory::program(uint32_t address, const uint8_t *data, uint16_t check_word) {
  if (flash_check_word(data) != check_word) return status::BAD_PARAMETER;
  uint8_t *p = locate(address, BLOCK_BYTES, true);
  if (p == nullptr) return status::BAD_PARAMETER;
  if (valid_) return status::NOT_NOW;
  for (size_t i = 0; i < BLOCK_BYTES; ++i) p[i] &= data[i];
  ++blocks_programmed_;
  last_program_address_ = address;
  return status::DONE;
}

uint8_t FlashMemory::read(uint32_t address, uint8_t *out) {
  const uint8_t *p = locate(address, BLOCK_BYTES, true);
  if (p == nullptr) return status::BAD_PARAMETER;
  std::memcpy(out, p, BLOCK_BYTES);
  ++blocks_read_;
  return status::DONE;
}

void FlashMemory::validate() { valid_ = true; }

bool FlashMemory::peek(uint32_t address, size_t len, std::vector<uint8_t> &out) const {
  const uint8_t *p = locate(address, len);
  if (p == nullptr) return false;
  out.assign(p, p + len);
  return true;
}

std::string FlashMemory::status_text() const {
  char text[400];
  std::snprintf(text, sizeof text,
                "valid %d\nhigh_window %d\nerase_count %u\nblocks_programmed %u\n"
                "bytes_programmed %u\nblocks_read %u\nlast_program_address 0x%x\n"
                "image_byte95 0x%02x",
                valid_ ? 1 : 0, high_selected_ ? 1 : 0, erase_count_, blocks_programmed_,
                blocks_programmed_ * static_cast<unsigned>(BLOCK_BYTES), blocks_read_,
                last_program_address_, image_byte95_);
  return text;
}

}  // namespace kx7::sim
