/*
 * Renders the unit's decoded state for scripts, as aligned label lines or as one JSON line.
 * read_unit_status must succeed first: it fills the configuration and array buffers in info, and
 * unit_status_text and unit_status_json each decode those buffers afresh with decode_unit_state,
 * so both show the state as last read. The two forms pick the copy percent the same way; the JSON
 * adds numeric codes, host type, connection, and each channel's presence and state name. A failed
 * run gets its own JSON object from status_error_json.
 */
#include "unit-status.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "unit/unit-state.h"

namespace kx7::console {

namespace {

nlohmann::json channel_json(const channel_view &ch) {
  nlohmann::json j = {{"channel", ch.number}, {"present", ch.present()}, {"state", channel_state_name(ch.state)}};
  j["mode"] = ch.mode;
  j["model"] = ch.model;
  j["serial"] = ch.serial;
  // strtod makes capacity a JSON number, so "465.8" becomes 465.8; text that does not begin with a
  // number gives 0.
  j["capacity_gb"] = std::strtod(ch.capacity_text.c_str(), nullptr);
  j["error_count"] = ch.error_count;
  return j;
}

// The label is padded to 17 columns, so "Product:" (8 characters) gets 9 spaces plus the
// separating one and every value starts in the same column; snprintf cuts a line longer than the
// buffer.
void add_line(std::string &out, const char *label, const std::string &value) {
  char line[1200];
  std::snprintf(line, sizeof line, "%-17s %s\n", label, value.c_str());
  out += line;
}

// How the text form names a channel without a working drive.
const char *missing_drive_text(channel_state state) {
  // Only a failed state reads "drive failed"; every other state of an absent channel reads "no
  // drive".
  return state == channel_state::failed ? "drive failed" : "no drive";
}

void add_channel_lines(std::string &out, const channel_view &ch) {
  const std::string name = "Channel " + std::to_string(ch.number) + ":";
  if (!ch.present()) {
    add_line(out, name.c_str(), missing_drive_text(ch.state));
    return;
  }
  // Mode and model are joined by two spaces on the channel's own line; serial, capacity and error
  // count follow, indented under it.
  add_line(out, name.c_str(), ch.mode + "  " + ch.model);
  add_line(out, "  Serial number:", ch.serial);
  add_line(out, "  Capacity:", ch.capacity_text + " GB");
  add_line(out, "  Error counter:", std::to_string(ch.error_count));
}

}  // namespace

bool read_unit_status(_kx7info *info) {
  // The configuration as the search read it when nothing has changed it
  // since; the array read last: its reply header carries the copy's
  // sector counts.
  return read_config_once(info) == 0 && read_buffers(info, BUFF_ARRAY) == 0;
}

std::string unit_status_json(const _kx7info *info) {
  const unit_state s = decode_unit_state(info);
  nlohmann::json j;
  j["product"] = s.product;
  j["unit_serial"] = s.serial;
  j["array_type"] = s.array_type;
  j["array_type_code"] = s.array_type_code;
  j["array_status"] = s.array_status;
  j["array_status_code"] = s.array_status_code;
  j["mirror_status"] = s.mirror_status;
  j["mirror_intact"] = s.intact();
  j["copy_running"] = s.copy_running;
  j["copy_paused"] = s.copy_paused;
  // With no copy running the paused percent is reported instead, so a paused copy still shows how
  // far it got.
  j["copy_percent"] = s.copy_running ? s.copy_percent : s.paused_percent;
  j["firmware"] = {{"base", s.firmware.base}, {"upgrade", s.firmware.upgrade}};
  j["fpga"] = {{"base", s.fpga.base}, {"upgrade", s.fpga.upgrade}};
  j["host_type"] = s.host_type;
  j["connection"] = s.connection;
  j["channels"] = nlohmann::json::array();
  for (const channel_view &ch : s.channels) j["channels"].push_back(channel_json(ch));
  // Bytes the unit sends are not guaranteed UTF-8: replace, never throw.
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

std::string status_error_json(const char *error, const std::string &message, int status) {
  const nlohmann::json j = {{"error", error}, {"message", message}, {"exit_status", status}};
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

std::string unit_status_text(const _kx7info *info) {
  const unit_state s = decode_unit_state(info);
  std::string out;
  add_line(out, "Product:", s.product);
  add_line(out, "Serial number:", s.serial);
  add_line(out, "Array type:", s.array_type);
  add_line(out, "Array status:", s.array_status);
  add_line(out, "Mirror status:", s.mirror_status);
  // The same percent choice as the JSON's copy_percent; "(paused)" depends on copy_paused alone,
  // not on copy_running.
  add_line(out, "Copy percent:", std::to_string(s.copy_running ? s.copy_percent : s.paused_percent) +
                                     (s.copy_paused ? " (paused)" : ""));
  add_line(out, "Firmware:", "base " + s.firmware.base + ", upgrade " + s.firmware.upgrade);
  add_line(out, "FPGA:", "base " + s.fpga.base + ", upgrade " + s.fpga.upgrade);
  for (const channel_view &ch : s.channels) add_channel_lines(out, ch);
  return out;
}

}  // namespace kx7::console
