// Keyboard layer of the console: raw-mode reads of numbers, letters and Esc.
#pragma once

namespace kx7::console {

constexpr int KEY_ESC = 27;
constexpr int KEY_CTRL_C = 3;
constexpr int KEY_CTRL_BACKSLASH = 28;

// SIGTERM, SIGHUP, SIGINT, SIGQUIT and SIGPIPE put the saved terminal settings back
// (when raw mode is in force) and then end the program by the signal, as
// it would have ended without the handler. Installed once at start-up.
void install_terminal_guard();

int initialize_kb();
void reset_kb_settings();
int kb_hit();
int read_ch();
void clean_kb_buff();
int get_escape();
// As get_escape, for a screen that polls for Esc between its own work (the
// copy screen): Ctrl-C and Ctrl-\ end the program as they do at a prompt.
int get_escape_or_break();
int get_number(int def);
// As get_number, without dropping the keys that wait: for a screen that
// dropped them (clean_kb_buff) before it drew itself, so that whatever is
// typed once the screen shows, even before its prompt, is kept.
int get_number_kept(int def);
int get_single_char(int def);
// As get_single_char, but Ctrl-C and end of input give KEY_CTRL_C instead
// of ending the program: a question whose answer must not be lost so.
int get_single_char_or_break(int def);
void clr_scr();
void show_header();
// Ctrl-C, or no more input, at a prompt or question: the program ends with
// status 0 (or the one given), leaving the terminal as it was found.
[[noreturn]] void quit_at_prompt(int status = 0);

}  // namespace kx7::console
