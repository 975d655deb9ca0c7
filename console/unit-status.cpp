#include "unit-status.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "copy-state.h"
#include "custom-strings.h"
#include "field-map.h"
#include "general-functions.h"

namespace kx7 {

namespace {

constexpr int CHANNELS = 2;

// Drive and unit texts are fixed-width fields padded with blanks (or cut
// by zero bytes); scripts want the words only.
std::string trimmed(const char *text) {
  std::string s(text);
  const size_t end = s.find_last_not_of(' ');
  return end == std::string::npos ? "" : s.substr(0, end + 1);
}

std::string level(const _kx7info *info, int offset) {
  char text[7];
  return get_str_kx7_bios_rev(info->config_buff[offset], info->config_buff[offset + 1], text);
}

bool copy_running(const _kx7info *info) {
  return info->array_buff[arr::ARRAY_STATUS] == astat::REBUILD_IN_PROGRESS;
}

int copy_percent(const _kx7info *info) {
  return copy_running(info) ? get_copy_percent_done(get_sectors_done(info), get_sectors_total(info)) : 0;
}

bool mirror_intact(const _kx7info *info) {
  return info->array_buff[arr::MIRROR_MODE] != 0 && info->array_buff[arr::DATA_IDENTICAL] != 0;
}

// Capacity in gigabytes rounded to one decimal, as the screens show it.
double capacity_gb(const _kx7info *info, int channel) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(get_ch_capacity(info, channel)));
  return std::strtod(text, nullptr);
}

nlohmann::json channel_json(const _kx7info *info, int channel) {
  const bool present = channel_present(info, channel);
  nlohmann::json ch = {{"channel", channel}, {"present", present}};
  ch["mode"] = get_ch_mode(info, channel);
  ch["model"] = trimmed(get_ch_model(info, channel));
  ch["serial"] = trimmed(get_ch_ser_num(info, channel));
  ch["capacity_gb"] = capacity_gb(info, channel);
  ch["error_count"] = get_ch_err_count(info, channel);
  return ch;
}

void add_line(std::string &out, const char *label, const std::string &value) {
  char line[1200];
  std::snprintf(line, sizeof line, "%-17s %s\n", label, value.c_str());
  out += line;
}

}  // namespace

bool read_unit_status(_kx7info *info) {
  // The array read last: its reply header carries the copy's sector counts.
  return read_buffers(info, BUFF_CONFIG) == 0 && read_buffers(info, BUFF_ARRAY) == 0;
}

std::string unit_status_json(const _kx7info *info) {
  nlohmann::json j;
  j["product"] = trimmed(get_product_type(info));
  j["unit_serial"] = trimmed(get_adapter_ser_num(info));
  j["array_type"] = get_array_type(info);
  j["array_type_code"] = info->array_buff[arr::ARRAY_TYPE];
  j["array_status"] = get_array_status(info);
  j["array_status_code"] = info->array_buff[arr::ARRAY_STATUS];
  j["mirror_status"] = get_mirror_stat(info);
  j["mirror_intact"] = mirror_intact(info);
  j["copy_running"] = copy_running(info);
  j["copy_percent"] = copy_percent(info);
  j["firmware"] = {{"base", level(info, cfg::FW_BASE)}, {"upgrade", level(info, cfg::FW_UPGRADE)}};
  j["fpga"] = {{"base", level(info, cfg::FPGA_BASE)}, {"upgrade", level(info, cfg::FPGA_UPGRADE)}};
  j["host_type"] = get_host_type(info);
  j["connection"] = get_connection_type(info);
  j["channels"] = nlohmann::json::array();
  for (int ch = 1; ch <= CHANNELS; ++ch) j["channels"].push_back(channel_json(info, ch));
  // Bytes the unit sends are not guaranteed UTF-8: replace, never throw.
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

std::string unit_status_text(const _kx7info *info) {
  std::string out;
  add_line(out, "Product:", trimmed(get_product_type(info)));
  add_line(out, "Serial number:", trimmed(get_adapter_ser_num(info)));
  add_line(out, "Array type:", get_array_type(info));
  add_line(out, "Array status:", get_array_status(info));
  add_line(out, "Mirror status:", get_mirror_stat(info));
  add_line(out, "Copy percent:", std::to_string(copy_percent(info)));
  add_line(out, "Firmware:", "base " + level(info, cfg::FW_BASE) + ", upgrade " + level(info, cfg::FW_UPGRADE));
  add_line(out, "FPGA:", "base " + level(info, cfg::FPGA_BASE) + ", upgrade " + level(info, cfg::FPGA_UPGRADE));
  for (int ch = 1; ch <= CHANNELS; ++ch) {
    const std::string name = "Channel " + std::to_string(ch) + ":";
    if (!channel_present(info, ch)) {
      add_line(out, name.c_str(), "no drive");
      continue;
    }
    char capacity[64];
    std::snprintf(capacity, sizeof capacity, "%.1f GB", capacity_gb(info, ch));
    add_line(out, name.c_str(), std::string(get_ch_mode(info, ch)) + "  " + trimmed(get_ch_model(info, ch)));
    add_line(out, "  Serial number:", trimmed(get_ch_ser_num(info, ch)));
    add_line(out, "  Capacity:", capacity);
    add_line(out, "  Error counter:", std::to_string(get_ch_err_count(info, ch)));
  }
  return out;
}

}  // namespace kx7
