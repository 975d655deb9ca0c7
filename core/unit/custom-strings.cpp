// Text tables for the unit's codes and the console's getters over the
// buffers last read into the device record. No getter reads from the unit.
#include "unit/custom-strings.h"

#include <cstdio>
#include <cstring>

#include "link/bytes.h"
#include "link/field-map.h"
#include "unit/measures.h"

namespace kx7 {

const char *const array_type[max_array_types + 1] = {
    "Not Installed", "Single Channel", "RAID-1  + Backup", "Big Volume",
    "Big Volume + Slave", "RAID-0", "RAID-10", "RAID-5",
    "RAID-50", "Large Volume Technology", "RAID-1", "Kopvane",
    "",
};

const char *const array_status[max_array_status + 1] = {
    "IDLE",
    "REBUILD IN PROGRESS",
    "REBUILD SUCCESSFULLY COMPLETED",
    "REBUILD COMPLETED WITH ERROR",
    "REBUILD TERMINATED BY USER",
    "SOURCE DRlVE FAILED DURING REBUILD",
    "TARGET DRlVE FAILED DURING REBUILD",
    "REBUILD IS PENDING",
    "DRIVE FAILED DURING REBUILD",
    "REBUILD PAUSED BY USER",
    "REBUILD PAUSED BY USER",
    "TARGET DRIVE IS SMALLER THAN SOURCE DRIVE",
    "",
};

const char *const mirror_status[3] = {"NOT IN MIRROR MODE", "DATA NOT IDENTICAL", "DATA IS IDENTICAL"};

const char *const host_type[max_host_type + 1] = {"Parallel", "SATA", "FireWire", "USB", "TCP/IP", "NAS", ""};

namespace {

// A code at or past the table's maximum shows the (empty) last entry.
const char *table_text(const char *const *table, int max, unsigned code) {
  return table[code >= static_cast<unsigned>(max) ? max : code];
}

// The channel's block in the array buffer, or nullptr for a channel other
// than 1 or 2 (or no record).
const unsigned char *channel_block(const _kx7info *info, int channel) {
  const int offset = get_ch_offset_from_channel_num(channel);
  if (info == nullptr || offset < 0) return nullptr;
  return info->array_buff + offset;
}

// Copies a fixed-width, unterminated configuration field into a text buffer
// of at least len + 1 bytes.
const char *config_text(const _kx7info *info, int offset, int len, char *out) {
  out[0] = '\0';
  if (info != nullptr) {
    memcpy(out, info->config_buff + offset, static_cast<size_t>(len));
    out[len] = '\0';
  }
  return out;
}

}  // namespace

void unswap_string(const unsigned char *src, int len, char *out) {
  if (src == nullptr || out == nullptr || len < 0) return;
  int i = 0;
  for (; i + 1 < len; i += 2) {
    out[i] = static_cast<char>(src[i + 1]);
    out[i + 1] = static_cast<char>(src[i]);
  }
  if (i < len) out[i] = static_cast<char>(src[i]);  // odd length: last byte has no partner
  out[len] = '\0';
}

const char *get_array_type(const _kx7info *info) {
  if (info == nullptr) return "";
  return table_text(array_type, max_array_types, info->array_buff[arr::ARRAY_TYPE]);
}

const char *get_array_status(const _kx7info *info) {
  if (info == nullptr) return "";
  return table_text(array_status, max_array_status, info->array_buff[arr::ARRAY_STATUS]);
}

const char *get_mirror_stat(const _kx7info *info) {
  if (info == nullptr) return "";
  if (info->array_buff[arr::MIRROR_MODE] == 0) return mirror_status[0];
  return mirror_status[info->array_buff[arr::DATA_IDENTICAL] == 0 ? 1 : 2];
}

const char *get_ch_mode(const _kx7info *info, int channel) {
  if (channel_block(info, channel) == nullptr) return "";
  return info->array_buff[arr::ACTIVE_CHANNEL] == channel - 1 ? "R/W" : "W/O";
}

const char *get_ch_model(const _kx7info *info, int channel) {
  static char model[chb::MODEL_LEN + 1];
  const unsigned char *block = channel_block(info, channel);
  model[0] = '\0';
  if (block != nullptr) unswap_string(block + chb::MODEL, chb::MODEL_LEN, model);
  return model;
}

const char *get_ch_ser_num(const _kx7info *info, int channel) {
  static char serial[chb::SERIAL_LEN + 1];
  const unsigned char *block = channel_block(info, channel);
  serial[0] = '\0';
  if (block != nullptr) unswap_string(block + chb::SERIAL, chb::SERIAL_LEN, serial);
  return serial;
}

float get_ch_capacity(const _kx7info *info, int channel) {
  const unsigned char *block = channel_block(info, channel);
  return block != nullptr ? sectors_to_gigs(get_le64(block + chb::SECTORS)) : 0.0f;
}

int get_ch_err_count(const _kx7info *info, int channel) {
  const unsigned char *block = channel_block(info, channel);
  if (block == nullptr) return 0;
  const int offset = get_ch_offset_from_channel_num(channel);
  return block[chb::ERR_COUNT1] + block[chb::ERR_COUNT2] + info->config_buff[offset + cfg::ERR_COUNT_EXTRA];
}

const char *get_product_type(const _kx7info *info) {
  static char product[cfg::PRODUCT_TYPE_LEN + 1];
  return config_text(info, cfg::PRODUCT_TYPE, cfg::PRODUCT_TYPE_LEN, product);
}

const char *get_host_type(const _kx7info *info) {
  if (info == nullptr) return "";
  return table_text(host_type, max_host_type, info->config_buff[cfg::HOST_TYPE]);
}

const char *get_connection_type(const _kx7info *info) {
  static char connection[100];
  if (info == nullptr || info->transport != TRANSPORT_SERIAL) {
    snprintf(connection, sizeof connection, "Normal");
    return connection;
  }
  // The device's base name, wherever its directory is; the path may fill
  // its buffer without a terminator, so it is scanned with a bound.
  const size_t len = strnlen(info->path, sizeof info->path);
  size_t base = len;
  while (base > 0 && info->path[base - 1] != '/') --base;
  const int shown = static_cast<int>(len - base < 9 ? len - base : 9);
  snprintf(connection, sizeof connection, "Serial (%.*s)", shown, info->path + base);
  return connection;
}

const char *get_adapter_ser_num(const _kx7info *info) {
  static char serial[cfg::UNIT_SERIAL_LEN + 1];
  return config_text(info, cfg::UNIT_SERIAL, cfg::UNIT_SERIAL_LEN, serial);
}

}  // namespace kx7
