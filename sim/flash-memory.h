// The unit's firmware flash: two 1 MiB windows, at 0 and at 0x1000000 (the
// second only after the host selected it). Erased bytes read 0xFF and
// programming can only clear bits, as in real flash, so a host that skips
// the erase fails its verification.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "protocol.h"

namespace kx7::sim {

class FlashMemory {
 public:
  static constexpr uint32_t LOW_BASE = 0;
  static constexpr uint32_t HIGH_BASE = 0x1000000;
  static constexpr uint32_t WINDOW = 1u << 20;

  FlashMemory();

  void select_high_window() { high_selected_ = true; }
  // Invalidates the firmware and erases both windows.
  void erase(uint8_t image_byte95);
  // Programs one block. Returns DONE, BAD_PARAMETER (address or check word)
  // or NOT_NOW (firmware still valid: not erased first).
  uint8_t program(uint32_t address, const uint8_t *data, uint16_t check_word);
  uint8_t read(uint32_t address, uint8_t *out);
  // Marks the firmware valid; it stays selected for the next run.
  void validate();

  bool valid() const { return valid_; }
  // key value lines for the control protocol.
  std::string status_text() const;
  // Copies len bytes from address; false outside the windows.
  bool peek(uint32_t address, size_t len, std::vector<uint8_t> &out) const;

 private:
  uint8_t *locate(uint32_t address, size_t len, bool need_selection);
  const uint8_t *locate(uint32_t address, size_t len) const;

  std::vector<uint8_t> low_;
  std::vector<uint8_t> high_;
  bool valid_ = true;
  bool high_selected_ = false;
  unsigned erase_count_ = 0;
  unsigned blocks_programmed_ = 0;
  unsigned blocks_read_ = 0;
  uint32_t last_program_address_ = 0;
  uint8_t image_byte95_ = 0;
};

// Low 16 bits of the sum of the block's 256 little-endian words.
uint16_t flash_check_word(const uint8_t *block);

}  // namespace kx7::sim
