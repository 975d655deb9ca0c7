// Text tables for the unit's codes and the console's getters over the
// buffers last read into the device record. Text results live in static
// buffers of each getter, overwritten by its next call.
#pragma once

#include <cstdint>

#include "link/kx7.h"

namespace kx7 {

constexpr int max_array_types = 12;
constexpr int max_array_status = 12;
constexpr int max_host_type = 6;
extern const char *const array_type[max_array_types + 1];
extern const char *const array_status[max_array_status + 1];
extern const char *const mirror_status[3];
extern const char *const host_type[max_host_type + 1];

const char *get_array_type(const _kx7info *info);
const char *get_array_status(const _kx7info *info);
const char *get_mirror_stat(const _kx7info *info);
const char *get_ch_mode(const _kx7info *info, int channel);
const char *get_ch_model(const _kx7info *info, int channel);
const char *get_ch_ser_num(const _kx7info *info, int channel);
float get_ch_capacity(const _kx7info *info, int channel);
int get_ch_err_count(const _kx7info *info, int channel);
const char *get_product_type(const _kx7info *info);
const char *get_host_type(const _kx7info *info);
const char *get_connection_type(const _kx7info *info);
const char *get_adapter_ser_num(const _kx7info *info);

// Swapped-pair drive text: out receives len characters and a terminator.
void unswap_string(const unsigned char *src, int len, char *out);

}  // namespace kx7
