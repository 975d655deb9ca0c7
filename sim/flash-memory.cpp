/*
 * Models firmware flash as a sparse table of 4 KiB pages over both address windows, allocated on
 * first write. Reads go through copy_out, which uses a stored page or, for an unallocated one, the
 * blank value: 0xFF after an erase, otherwise a generated pattern. program checks the check word,
 * the window and that the firmware was invalidated by erase, then ANDs the data into the pages.
 * Counters feed status_text.
 */
#include "flash-memory.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace kx7::sim {

uint16_t flash_check_word(const uint8_t *block) {
  uint32_t sum = 0;
  // Example: a block of all 0x01 bytes sums 256 words of 257 to 65792, giving 256.
  for (size_t i = 0; i < BLOCK_BYTES; i += 2) sum += block[i] + 256u * block[i + 1];
  return static_cast<uint16_t>(sum & 0xFFFF);
}

void FlashMemory::erase(uint8_t image_byte95) {
  valid_ = false;
  erased_ = true;
  image_byte95_ = image_byte95;
  ++erase_count_;
  // Dropping every page makes unwritten bytes read 0xFF again, since blank now returns 0xFF; the
  // high-window selection is kept.
  for (auto &page : pages_) page.reset();
}

bool FlashMemory::in_windows(uint32_t address, size_t len, bool need_selection) const {
  // The end is computed in 64 bits so address plus len cannot wrap. A range crossing the windows'
  // boundary fails: 0xFFFF00 with 512 bytes ends at 0x1000100, past the low window, yet starts
  // below the high one.
  const uint64_t end = static_cast<uint64_t>(address) + len;
  if (end <= uint64_t{LOW_BASE} + WINDOW) return true;
  return address >= HIGH_BASE && end <= uint64_t{HIGH_BASE} + WINDOW &&
         (high_selected_ || !need_selection);
}

uint8_t FlashMemory::blank(uint32_t address) const {
  // Before any erase, address 1 reads (13 + 7) & 0x7F = 20.
  return erased_ ? 0xFF : static_cast<uint8_t>((address * 13 + 7) & 0x7F);
}

FlashMemory::Page &FlashMemory::page_for(uint32_t address) {
  auto &page = pages_[address / PAGE];
  if (!page) {
    page = std::make_unique<Page>();
    const uint32_t first = address / PAGE * PAGE;
    // A new page is seeded with blank bytes so the bytes around a programmed block keep the values
    // they read before.
    for (uint32_t i = 0; i < PAGE; ++i) (*page)[i] = blank(first + i);
  }
  return *page;
}

// Each run stays inside one page: its bytes are stored, or all blank.
void FlashMemory::copy_out(uint32_t address, size_t len, uint8_t *out) const {
  // Example: 512 bytes from 4000 go as a run of 96 bytes, then 416 in the next page.
  while (len > 0) {
    const uint32_t offset = address % PAGE;
    const size_t run = std::min<size_t>(len, PAGE - offset);
    if (const auto &page = pages_[address / PAGE]) {
      std::memcpy(out, page->data() + offset, run);
    } else if (erased_) {
      std::memset(out, 0xFF, run);
    } else {
      for (size_t i = 0; i < run; ++i) out[i] = blank(address + static_cast<uint32_t>(i));
    }
    address += static_cast<uint32_t>(run);
    out += run;
    len -= run;
  }
}

uint8_t FlashMemory::program(uint32_t address, const uint8_t *data, uint16_t check_word) {
  if (flash_check_word(data) != check_word) return status::BAD_PARAMETER;
  if (!in_windows(address, BLOCK_BYTES, true)) return status::BAD_PARAMETER;
  // After validate, programming is refused until the next erase.
  if (valid_) return status::NOT_NOW;
  for (size_t done = 0; done < BLOCK_BYTES;) {
    const uint32_t at = address + static_cast<uint32_t>(done);
    const uint32_t offset = at % PAGE;
    const size_t run = std::min<size_t>(BLOCK_BYTES - done, PAGE - offset);
    uint8_t *bytes = page_for(at).data() + offset;
    // AND only clears bits: after an erase the page holds 0xFF, so the data lands as sent.
    for (size_t i = 0; i < run; ++i) bytes[i] &= data[done + i];
    done += run;
  }
  // Counted only for accepted blocks.
  ++blocks_programmed_;
  last_program_address_ = address;
  return status::DONE;
}

uint8_t FlashMemory::read(uint32_t address, uint8_t *out) {
  // The host read needs the high window selected; peek does not.
  if (!in_windows(address, BLOCK_BYTES, true)) return status::BAD_PARAMETER;
  copy_out(address, BLOCK_BYTES, out);
  ++blocks_read_;
  return status::DONE;
}

bool FlashMemory::peek(uint32_t address, size_t len, std::vector<uint8_t> &out) const {
  if (!in_windows(address, len, false)) return false;
  out.resize(len);
  copy_out(address, len, out.data());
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
