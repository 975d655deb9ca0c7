// Array and general information screens.
#include "hw-info.h"

#include <cstdio>

#include "unit/unit-state.h"
#include "kb.h"
#include "terminal.h"

namespace kx7::console {

namespace {

// The drive's words padded to the width of its field, as the unit stores them.
void show_channel(const channel_view &ch) {
  // The model is padded to 40 columns, so shorter names still fill the line.
  printf("    Channel %d(%s): %-40s\n", ch.number, ch.mode.c_str(), ch.model.c_str());
  printf("\tSerial Number: %-20s\n", ch.serial.c_str());
  printf("\tCapacity(GB): %s\n", ch.capacity_text.c_str());
  printf("\tError Counter: %d\n\n", ch.error_count);
}

}  // namespace

// Only the buffers already held in info are decoded, and nothing is read from the unit here, so
// the channel shown is as of the last read_buffers.
void show_channel_info(_kx7info *info, int channel) { show_channel(decode_unit_state(info).channel(channel)); }

// This also uses whatever was last read into info. The callers read the buffers first.
void show_bios_levels(_kx7info *info) {
  const unit_state s = decode_unit_state(info);
  printf("    Firmware Level - Base: %s ; ", s.firmware.base.c_str());
  printf("Upgrade: %s\n", s.firmware.upgrade.c_str());
  printf("    FPGA Code Level - Base: %s ; ", s.fpga.base.c_str());
  printf("Upgrade: %s\n", s.fpga.upgrade.c_str());
}

void view_array_info(_kx7info *info) {
  // If the read fails, only the error line is printed, without clearing the screen, and the user
  // still has to press Enter.
  if (read_buffers(info, BUFF_ARRAY) != 0) {
    fputs("    Error reading array buffer.\n", stdout);
  } else {
    const unit_state s = decode_unit_state(info);
    show_header();
    printf("    Array Type: %s\n", s.array_type.c_str());
    printf("    Array Status: %s\n\n", s.array_status.c_str());
    // Channels are shown in the order the decoded state lists them.
    for (const channel_view &ch : s.channels) show_channel(ch);
    printf("    Mirror Status: %s\n", s.mirror_status.c_str());
  }
  press_enter_to_continue();
}

void view_general_info(_kx7info *info) {
  // Only the config buffer is read here; the array buffer is left as it was.
  if (read_buffers(info, BUFF_CONFIG) != 0) {
    fputs("    Error reading config buffer.\n", stdout);
  } else {
    const unit_state s = decode_unit_state(info);
    show_header();
    printf("    Product Type: %-14s\n", s.product.c_str());
    printf("    Host Type: %s\n", s.host_type.c_str());
    printf("    Connection Type: %s\n", s.connection.c_str());
    printf("    Serial Number: %-16s\n\n", s.serial.c_str());
    // The state is decoded again from the buffers just read.
    show_bios_levels(info);
  }
  press_enter_to_continue();
}

}  // namespace kx7::console
