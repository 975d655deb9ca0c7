#include "unit/measures.h"

#include <cstddef>
#include <cstdio>

namespace kx7 {

float sectors_to_gigs(uint64_t sectors) {
  // Multiplying in single precision is exact (a power of two) and cannot
  // wrap the way a 64-bit sectors * 512 would for absurd counts.
  float gigs = static_cast<float>(sectors) * 512.0f;
  gigs /= 1000.0f;
  gigs /= 1000.0f;
  gigs /= 1000.0f;
  return gigs;
}

char *get_str_kx7_bios_rev(unsigned char low, unsigned char high, char *out) {
  constexpr size_t out_size = 7;  // "D.DD.D" and the terminator
  if (out == nullptr) return out;
  if (low == 0 && high == 0) {
    snprintf(out, out_size, "None");
    return out;
  }
  char h[3];
  char l[3];
  snprintf(h, sizeof h, "%02x", high);
  snprintf(l, sizeof l, "%02x", low);
  snprintf(out, out_size, "%c.%c%c.%c", h[0], h[1], l[0], l[1]);
  return out;
}

}  // namespace kx7
