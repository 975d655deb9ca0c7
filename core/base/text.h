// Small text helpers the rooms share.
#pragma once

#include <cstddef>
#include <string_view>

namespace kx7 {

// The value of one hexadecimal digit, 255 for anything else.
unsigned char char_to_hex(char c);
// The length of text's longest prefix of at most max bytes that does not end
// inside a UTF-8 sequence (a lead byte cut from its continuation bytes goes
// too); 0 when the first sequence alone is longer than max.
size_t utf8_prefix_length(std::string_view text, size_t max);

}  // namespace kx7
