// Small conversions and process helpers shared by every program.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kx7 {

float sectors_to_gigs(uint64_t sectors);
char *get_str_kx7_bios_rev(unsigned char low, unsigned char high, char *out);  // out: >= 7 bytes
void convert_24h_to_12h_format(int hour24, int *hour12, int *pm);
int convert_12h_to_24h_format(int hour12, int pm);
int get_ch_offset_from_channel_num(int channel);
unsigned char char_to_hex(char c);
void remove_crlf(char *s);
// The length of text's longest prefix of at most max bytes that does not end
// inside a UTF-8 sequence (a lead byte cut from its continuation bytes goes
// too); 0 when the first sequence alone is longer than max.
size_t utf8_prefix_length(std::string_view text, size_t max);

// Sleeps ms milliseconds, resuming after signals.
void sleep_ms(int ms);
// Milliseconds on a clock that setting the time of day does not move.
int64_t monotonic_ms();
// Runs argv[0] (found through PATH) with argv and waits for it; the wait
// status, or -1 when it could not be started or waited for.
int run_and_wait(char *const argv[]);
// How a child waited for with a time limit came to an end.
enum class child_wait { ended, killed, lost };
// Waits for child pid at most limit_ms, looking every step_ms and sleeping
// between; past the limit it is killed (SIGKILL) and reaped. *status is the
// wait status when it ended or was killed; "lost" when waitpid fails (no such
// child: nothing is killed). System calls only, so a forked child may use it.
child_wait wait_child_limited(pid_t pid, long limit_ms, int step_ms, int *status);

// 0 only when the path does not exist; 1 otherwise.
int check_file_exist(const char *path);
// Creates the directory (0755); 0 when created or already a directory, else -1.
int check_dir(const char *path);
// Shows the file in the first viewer found on PATH and waits for it to end;
// 0 when one ran, -1 when none could be started.
int display_text_file_gui(const char *path);
// Starts the monitor (start non-zero) or kills every running one; does not
// wait for the program, and leaves no child behind for the caller to reap.
void kx7_mon_control(int start);

}  // namespace kx7
