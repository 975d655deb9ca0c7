// Text answers typed as whole lines in the terminal's normal line mode (the
// e-mail screens' addresses, host, subject and daily time).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kx7::console {

constexpr size_t ANSWER_MAX = 1000;  // bytes kept of one answer

// Reads one line from standard input to its end and returns it without the
// line end, cut to max bytes (never inside a UTF-8 character): the rest of
// an over-long line is dropped, so it never answers the next question. At
// end of input the program ends with status 0 (quit_at_prompt).
std::string read_answer_line(size_t max = ANSWER_MAX);

// True when text holds a control character (below 0x20, or DEL): a line end
// typed into an address or subject would make header lines of its own.
bool has_control_char(std::string_view text);

}  // namespace kx7::console
