// Small conversions and process helpers shared by every program.
#pragma once

#include <cstdint>

namespace kx7 {

float sectors_to_gigs(uint64_t sectors);
char *get_str_kx7_bios_rev(unsigned char low, unsigned char high, char *out);  // out: >= 7 bytes
void convert_24h_to_12h_format(int hour24, int *hour12, int *pm);
int convert_12h_to_24h_format(int hour12, int pm);
int get_ch_offset_from_channel_num(int channel);
unsigned char char_to_hex(char c);
void remove_crlf(char *s);

int check_file_exist(const char *path);
int check_dir(const char *path);
void display_text_file_console(const char *path);
int display_text_file_gui(const char *path);
void kx7_mon_control(int start);

}  // namespace kx7
