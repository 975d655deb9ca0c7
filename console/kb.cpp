// Keyboard layer: numbers, letters and Esc read from standard input without
// the terminal's line editing. Waiting for a key sleeps in poll(2).
#include "kb.h"

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "product.h"
#include "term-clear.h"

namespace kx7::console {

namespace {

termios original_sett{};  // the settings to put back when raw mode ends
termios current_sett{};   // raw mode: no line editing, echo or signals
int peek_char = -1;       // a key read by kb_hit and not yet taken
bool raw_built = false;   // current_sett holds raw settings
// The terminal is (about to be) in raw mode and original_sett holds the
// settings to put back. Read by the signal handler; original_sett is only
// written while this is 0.
volatile sig_atomic_t raw_applied = 0;

constexpr int GUARDED_SIGNALS[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGPIPE};

constexpr int MAX_DIGITS = 3;

bool apply(const termios &sett) { return tcsetattr(STDIN_FILENO, TCSANOW, &sett) == 0; }

// Only async-signal-safe calls: tcsetattr, sigaction, raise.
void restore_and_die(int sig) {
  const int saved_errno = errno;
  if (raw_applied) tcsetattr(STDIN_FILENO, TCSANOW, &original_sett);
  struct sigaction dfl{};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, nullptr);
  // Blocked while this handler runs: delivered, with its default action,
  // as soon as the handler returns.
  raise(sig);
  errno = saved_errno;
}

bool is_letter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_line_end(int c) { return c == '\r' || c == '\n'; }

// True when standard input has something to read (a key, or end of file),
// waiting at most timeout_ms (-1: without limit).
bool stdin_ready(int timeout_ms) {
  pollfd pfd{STDIN_FILENO, POLLIN, 0};
  for (;;) {
    const int n = poll(&pfd, 1, timeout_ms);
    if (n >= 0) return n > 0;
    if (errno != EINTR) return true;  // let the read report the failure
  }
}

// One byte from standard input, or -1 at end of file or on an error.
int read_byte() {
  unsigned char c = 0;
  for (;;) {
    const ssize_t n = read(STDIN_FILENO, &c, 1);
    if (n == 1) return c;
    if (n < 0 && errno == EINTR) continue;
    return -1;
  }
}

// Ctrl-\: the terminal's quit key, which raw mode delivers as a key. The
// program ends by SIGQUIT as it would in line mode, with the terminal put
// back by the signal's handler.
[[noreturn]] void quit_by_signal() {
  fflush(stdout);
  reset_kb_settings();
  // Through the handlers in force, so that what must be done however the
  // program ends (a monitor stopped for an upgrade) is done.
  raise(SIGQUIT);
  signal(SIGQUIT, SIG_DFL);  // it was ignored
  raise(SIGQUIT);
  std::abort();  // not reached: SIGQUIT's default action ends the program
}

// The keys that end the program wherever a key is read.
void act_on_break_key(int c) {
  if (c == KEY_CTRL_C) quit_at_prompt();
  if (c == KEY_CTRL_BACKSLASH) quit_by_signal();
}

// Waits for the next key at a prompt; never returns on Ctrl-\, nor on
// Ctrl-C or end of input unless break_returns (then gives KEY_CTRL_C).
int wait_prompt_key(bool break_returns = false) {
  if (peek_char < 0) stdin_ready(-1);
  const int c = read_ch();
  if (break_returns && (c < 0 || c == KEY_CTRL_C)) return KEY_CTRL_C;
  if (c < 0) quit_at_prompt();
  act_on_break_key(c);
  return c;
}

void echo(int c) {
  putchar(c);
  fflush(stdout);
}

// The value of the typed characters: one gives d0, two 10 d0 + d1, three
// 100 d0 + 10 d1 + d2; a non-digit counts as -1.
int compose_number(const int *values, int count, int def) {
  if (count == 0) return def;
  int value = 0;
  for (int i = 0; i < count && i < MAX_DIGITS; ++i) value = value * 10 + values[i];
  return value;
}

void end_prompt() {
  reset_kb_settings();
  putchar('\n');
  fflush(stdout);
}

}  // namespace

void quit_at_prompt(int status) {
  reset_kb_settings();
  fflush(stdout);
  std::exit(status);
}

void install_terminal_guard() {
  struct sigaction sa{};
  sa.sa_handler = restore_and_die;
  sigemptyset(&sa.sa_mask);
  // Raw mode is never entered or left half way through the handler.
  for (int sig : GUARDED_SIGNALS) sigaddset(&sa.sa_mask, sig);
  for (int sig : GUARDED_SIGNALS) sigaction(sig, &sa, nullptr);
}

int initialize_kb() {
  // Raw mode entered again before the saved settings were put back (the copy
  // screen polls for Esc outside a prompt): keep the settings saved before.
  if (!raw_applied) {
    termios found{};
    if (tcgetattr(STDIN_FILENO, &found) != 0) return -10;
    original_sett = found;
    current_sett = original_sett;
    current_sett.c_lflag &= ~(ICANON | ECHO | ISIG);
    current_sett.c_cc[VMIN] = 1;
    current_sett.c_cc[VTIME] = 0;
    raw_built = true;
  }
  // Marked before the terminal turns raw, so a signal arriving in between
  // still puts the saved settings back.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  raw_applied = 1;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (!apply(current_sett)) return -11;
  return 0;
}

void reset_kb_settings() {
  if (!raw_built) return;  // nothing was saved
  apply(original_sett);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  raw_applied = 0;
}

int kb_hit() {
  if (peek_char >= 0) return 1;
  if (!raw_built || !raw_applied) {
    initialize_kb();
  } else {
    apply(current_sett);
  }
  if (!stdin_ready(0)) return 0;
  const int c = read_byte();
  if (c < 0) return 0;  // end of input: no key
  peek_char = c;
  return 1;
}

int read_ch() {
  if (peek_char >= 0) {
    const int c = peek_char;
    peek_char = -1;
    return c;
  }
  return read_byte();
}

void clean_kb_buff() {
  initialize_kb();
  peek_char = -1;
  while (stdin_ready(0)) {
    if (read_byte() < 0) break;
  }
  reset_kb_settings();
}

int get_escape() {
  if (!kb_hit()) return 0;
  if (read_ch() != KEY_ESC) return 0;
  while (kb_hit()) read_ch();
  return 1;
}

int get_escape_or_break() {
  while (kb_hit()) {
    const int c = read_ch();
    act_on_break_key(c);
    if (c != KEY_ESC) continue;
    while (kb_hit()) act_on_break_key(read_ch());
    return 1;
  }
  return 0;
}

int get_number(int def) {
  clean_kb_buff();
  return get_number_kept(def);
}

int get_number_kept(int def) {
  fflush(stdout);
  initialize_kb();
  int values[MAX_DIGITS] = {};
  int count = 0;
  for (;;) {
    const int c = wait_prompt_key();
    if (is_line_end(c)) break;
    if (is_digit(c)) echo(c);
    if (count < MAX_DIGITS) values[count] = is_digit(c) ? c - '0' : -1;
    if (count <= MAX_DIGITS) ++count;
  }
  end_prompt();
  return compose_number(values, count, def);
}

namespace {

int read_single_char(int def, bool break_returns) {
  clean_kb_buff();
  initialize_kb();
  int result = def;
  for (;;) {
    const int c = wait_prompt_key(break_returns);
    if (c == KEY_CTRL_C) {
      result = c;
      break;
    }
    if (is_line_end(c)) break;
    if (is_letter(c)) {
      echo(c);
      result = c;
      break;
    }
  }
  end_prompt();
  return result;
}

}  // namespace

int get_single_char(int def) { return read_single_char(def, false); }

int get_single_char_or_break(int def) { return read_single_char(def, true); }

void clr_scr() {
  // Without "clear" the screen is just not cleared; output into a pipe or a
  // file gets no terminal's control sequences at all.
  if (isatty(STDOUT_FILENO)) write_clear_sequence();
}

void show_header() {
  clr_scr();
  printf("\t\t%s - Version %s\n\n", PRODUCT_NAME, CONSOLE_VERSION);
}

}  // namespace kx7::console
