// Array and general information screens.
#include "hw-info.h"

#include <cstdio>

#include "custom-strings.h"
#include "field-map.h"
#include "general-functions.h"
#include "kb.h"
#include "terminal.h"

namespace kx7 {

namespace {

constexpr int LEVEL_TEXT_SIZE = 7;

const char *level_text(const _kx7info *info, int offset, char (&out)[LEVEL_TEXT_SIZE]) {
  return get_str_kx7_bios_rev(info->config_buff[offset], info->config_buff[offset + 1], out);
}

}  // namespace

void show_channel_info(_kx7info *info, int channel) {
  printf("    Channel %d(%s): %s\n", channel, get_ch_mode(info, channel), get_ch_model(info, channel));
  printf("\tSerial Number: %s\n", get_ch_ser_num(info, channel));
  printf("\tCapacity(GB): %.1f\n", static_cast<double>(get_ch_capacity(info, channel)));
  printf("\tError Counter: %d\n\n", get_ch_err_count(info, channel));
}

void show_bios_levels(_kx7info *info) {
  char base[LEVEL_TEXT_SIZE];
  char upgrade[LEVEL_TEXT_SIZE];
  printf("    Firmware Level - Base: %s ; ", level_text(info, cfg::FW_BASE, base));
  printf("Upgrade: %s\n", level_text(info, cfg::FW_UPGRADE, upgrade));
  printf("    FPGA Code Level - Base: %s ; ", level_text(info, cfg::FPGA_BASE, base));
  printf("Upgrade: %s\n", level_text(info, cfg::FPGA_UPGRADE, upgrade));
}

void view_array_info(_kx7info *info) {
  if (read_buffers(info, BUFF_ARRAY) != 0) {
    fputs("    Error reading array buffer.\n", stdout);
  } else {
    show_header();
    printf("    Array Type: %s\n", get_array_type(info));
    printf("    Array Status: %s\n\n", get_array_status(info));
    show_channel_info(info, 1);
    show_channel_info(info, 2);
    printf("    Mirror Status: %s\n", get_mirror_stat(info));
  }
  wait_for_enter();
}

void view_general_info(_kx7info *info) {
  if (read_buffers(info, BUFF_CONFIG) != 0) {
    fputs("    Error reading config buffer.\n", stdout);
  } else {
    show_header();
    printf("    Product Type: %s\n", get_product_type(info));
    printf("    Host Type: %s\n", get_host_type(info));
    printf("    Connection Type: %s\n", get_connection_type(info));
    printf("    Serial Number: %s\n\n", get_adapter_ser_num(info));
    show_bios_levels(info);
  }
  wait_for_enter();
}

}  // namespace kx7
