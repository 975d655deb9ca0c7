// Keyboard layer of the console: raw-mode reads of numbers, letters and Esc.
#pragma once

namespace kx7 {

constexpr int KEY_ESC = 27;
constexpr int KEY_CTRL_C = 3;

int initialize_kb();
void reset_kb_settings();
int kb_hit();
int read_ch();
void clean_kb_buff();
int get_escape();
int get_number(int def);
int get_single_char(int def);
void clr_scr();
void show_header();
// Ctrl-C, or no more input, at a prompt or question: the program ends with
// status 0, leaving the terminal as it was found.
[[noreturn]] void quit_at_prompt();

}  // namespace kx7
