#include "flash-memory.h"

#include <cstdio>

namespace kx7::sim {

uint16_t flash_check_word(const uint8_t *block) {
  uint32_t sum = 0;
  for (size_t i = 0; i < BLOCK_BYTES; i += 2) sum += block[i] + 256u * block[i + 1];
  return static_cast<uint16_t>(sum & 0xFFFF);
}

void FlashMemory::erase(uint8_t image_byte95) {
  valid_ = false;
  erased_ = true;
  image_byte95_ = image_byte95;
  ++erase_count_;
  pages_.clear();
}

bool FlashMemory::in_windows(uint32_t address, size_t len, bool need_selection) const {
  const uint64_t end = static_cast<uint64_t>(address) + len;
  if (end <= uint64_t{LOW_BASE} + WINDOW) return true;
  return address >= HIGH_BASE && end <= uint64_t{HIGH_BASE} + WINDOW &&
         (high_selected_ || !need_selection);
}

uint8_t FlashMemory::blank(uint32_t address) const {
  return erased_ ? 0xFF : static_cast<uint8_t>((address * 13 + 7) & 0x7F);
}

uint8_t FlashMemory::byte_at(uint32_t address) const {
  const auto it = pages_.find(address / PAGE);
  return it == pages_.end() ? blank(address) : it->second[address % PAGE];
}

uint8_t &FlashMemory::byte_ref(uint32_t address) {
  const uint32_t key = address / PAGE;
  auto it = pages_.find(key);
  if (it == pages_.end()) {
    Page p;
    for (uint32_t i = 0; i < PAGE; ++i) p[i] = blank(key * PAGE + i);
    it = pages_.emplace(key, p).first;
  }
  return it->second[address % PAGE];
}

uint8_t FlashMemory::program(uint32_t address, const uint8_t *data, uint16_t check_word) {
  if (flash_check_word(data) != check_word) return status::BAD_PARAMETER;
  if (!in_windows(address, BLOCK_BYTES, true)) return status::BAD_PARAMETER;
  if (valid_) return status::NOT_NOW;
  for (uint32_t i = 0; i < BLOCK_BYTES; ++i) byte_ref(address + i) &= data[i];
  ++blocks_programmed_;
  last_program_address_ = address;
  return status::DONE;
}

uint8_t FlashMemory::read(uint32_t address, uint8_t *out) {
  if (!in_windows(address, BLOCK_BYTES, true)) return status::BAD_PARAMETER;
  for (uint32_t i = 0; i < BLOCK_BYTES; ++i) out[i] = byte_at(address + i);
  ++blocks_read_;
  return status::DONE;
}

bool FlashMemory::peek(uint32_t address, size_t len, std::vector<uint8_t> &out) const {
  if (!in_windows(address, len, false)) return false;
  out.resize(len);
  for (size_t i = 0; i < len; ++i) out[i] = byte_at(address + static_cast<uint32_t>(i));
  return true;
}

std::string FlashMemory::status_text() const {
  char text[400];
  std::snprintf(text, sizeof text,
                "valid %d\nerased %d\nhigh_window %d\nerase_count %u\nblocks_programmed %u\n"
                "bytes_programmed %u\nblocks_read %u\nlast_program_address 0x%x\n"
                "image_byte95 0x%02x",
                valid_ ? 1 : 0, erased_ ? 1 : 0, high_selected_ ? 1 : 0, erase_count_, blocks_programmed_,
                blocks_programmed_ * static_cast<unsigned>(BLOCK_BYTES), blocks_read_,
                last_program_address_, image_byte95_);
  return text;
}

}  // namespace kx7::sim
