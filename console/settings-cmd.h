// kx7-console --get and --set: the unit's settings for scripts and
// configuration management, by the settings table's stable keys, with its
// ranges, choice names and codings (the menus and the GUI tabs use the same
// table).
#pragma once

#include <array>
#include <cstdio>
#include <optional>
#include <string>

#include "link/kx7.h"
#include "unit/settings.h"

namespace kx7::console {

constexpr int SETTINGS_EXIT_REFUSED = 2;  // unknown name or value out of range: nothing sent
constexpr const char *GET_ALL = "all";

// The settings one call changes, by setting_id; the last value given for a
// setting counts.
struct setting_changes {
  std::array<std::optional<int>, SETTING_COUNT> values{};
  bool any() const;
};

// The name given to --get ("all" or a key); refuses (exit 2, message on
// standard error) any other.
const char *expect_get_name(const char *name);
// Adds one --set "NAME=VALUE" to changes; refuses (exit 2, message on
// standard error) a word without '=', an unknown name or a value out of range.
void expect_setting_change(const char *arg, setting_changes *changes);

// Reads the configuration and prints one setting's value, or every setting
// as NAME=VALUE lines, or (json) one JSON object; the exit status (0, or
// 255 when the unit does not answer).
int get_command(_kx7info *info, const char *name, bool json);
// One read-modify-write of the configuration with every change; nothing is
// written when the read fails or nothing would change. The exit status: 0
// written (or already so), 255 when the unit did not answer the read or
// did not take the write.
int set_command(_kx7info *info, const setting_changes &changes, bool verbose);

// The keys, for messages: "baud_rate, image_copy_type, ...".
std::string setting_keys();
// The usage lines of --check, --get and --set, with every setting's key and values.
void print_fleet_usage(FILE *out);

}  // namespace kx7::console
