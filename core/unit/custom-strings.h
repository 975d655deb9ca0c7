// Text tables for the unit's codes, the same in every program. The decoder
// (unit-state.h) turns the buffers' codes into these words.
#pragma once

#include <cstddef>

namespace kx7 {

constexpr int max_array_types = 12;
constexpr int max_array_status = 12;
constexpr int max_host_type = 6;
extern const char *const array_type[max_array_types + 1];
extern const char *const array_status[max_array_status + 1];
extern const char *const mirror_status[3];
extern const char *const host_type[max_host_type + 1];

// A table's text for a code: a code at or past the table's maximum shows
// its last entry, an empty text.
template <size_t N>
const char *code_text(const char *const (&table)[N], unsigned code) {
  return table[code < N - 1 ? code : N - 1];
}

}  // namespace kx7
