// How the unit's numbers are shown: sector counts as decimal gigabytes and
// firmware level pairs as D.DD.D.
#pragma once

#include <cstdint>

namespace kx7 {

float sectors_to_gigs(uint64_t sectors);
// out: at least 7 bytes; "None" when both bytes are 0. Returns out.
char *get_str_kx7_bios_rev(unsigned char low, unsigned char high, char *out);

}  // namespace kx7
