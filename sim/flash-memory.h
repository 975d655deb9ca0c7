// The unit's firmware flash: a low window from address 0 and a high window
// from 0x1000000, 16 MiB each; the high one answers only after the host
// selected it. Erased bytes read 0xFF and programming can only clear bits,
// as in real flash, so a host that skips the erase fails its verification.
// Pages are kept only once written, so the windows cost nothing until used;
// they sit in one flat table over both windows, and a block is programmed or
// read a page run at a time (an upgrade sends thousands of them).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "protocol.h"

namespace kx7::sim {

class FlashMemory {
 public:
  static constexpr uint32_t LOW_BASE = 0;
  static constexpr uint32_t HIGH_BASE = 0x1000000;
  static constexpr uint32_t WINDOW = 0x1000000;

  void select_high_window() { high_selected_ = true; }
  // Invalidates the firmware and erases both windows.
  void erase(uint8_t image_byte95);
  // Programs one block. Returns DONE, BAD_PARAMETER (address or check word)
  // or NOT_NOW (firmware still valid: not erased first).
  uint8_t program(uint32_t address, const uint8_t *data, uint16_t check_word);
  uint8_t read(uint32_t address, uint8_t *out);
  void validate() { valid_ = true; }

  bool valid() const { return valid_; }
  // The shipped firmware is gone: bytes never programmed since read 0xFF.
  bool erased() const { return erased_; }
  // key value lines for the control protocol.
  std::string status_text() const;
  // Copies len bytes from address; false outside the windows.
  bool peek(uint32_t address, size_t len, std::vector<uint8_t> &out) const;

 private:
  static constexpr uint32_t PAGE = 4096;
  // The windows lie end to end: one table of pages covers both.
  static constexpr uint32_t PAGES = (HIGH_BASE + WINDOW) / PAGE;
  using Page = std::array<uint8_t, PAGE>;

  bool in_windows(uint32_t address, size_t len, bool need_selection) const;
  // Copies len bytes from address (inside the windows) to out.
  void copy_out(uint32_t address, size_t len, uint8_t *out) const;
  // The page holding address, made from blank bytes on first use.
  Page &page_for(uint32_t address);
  // What an unwritten byte holds: erased, or the firmware shipped with the unit.
  uint8_t blank(uint32_t address) const;

  std::vector<std::unique_ptr<Page>> pages_ = std::vector<std::unique_ptr<Page>>(PAGES);
  bool erased_ = false;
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
