// kx7-console --get and --set: the unit's settings for scripts and
// configuration management, by the settings table's stable keys, in the
// words people read (setting-words.h), written by the core's one write
// rule (settings-write.h).
#pragma once

#include <cstdio>
#include <string>

#include "link/kx7.h"
#include "unit/settings-write.h"

namespace kx7::console {

// An unknown name, a value the setting does not take, a setting given
// twice: nothing is written.
constexpr int SETTINGS_EXIT_REFUSED = 2;
constexpr const char *GET_ALL = "all";

// The name given to --get ("all" or a key); refuses (exit 2, message on
// standard error) any other.
const char *expect_get_name(const char *name);
// Adds one --set "NAME=VALUE" to changes; refuses (exit 2, message on
// standard error) a word without '=', an unknown name, a value the setting
// does not take, or a setting given before.
void expect_setting_change(const char *arg, setting_changes *changes);

// Reads the configuration and prints one setting's value, or every setting
// as NAME=VALUE lines, in the form --set takes; or (json) one JSON object
// with each setting's value and the text the menus show. The exit status:
// 0, or 255 when the unit does not answer.
int get_command(_kx7info *info, const char *name, bool json);
// Every change in one write by the core's rule. The exit status: 0 when the
// unit holds every value afterwards (written, or already so); 2 for a value
// out of the setting's list that the unit does not hold; 255 when the unit
// could not be read, refused or did not answer the write, or holds other
// values after it.
int set_command(_kx7info *info, const setting_changes &changes, bool verbose);

// The keys, for messages: "baud_rate, image_copy_type, ...".
std::string setting_keys();
// The usage lines of --check, --get and --set, with every setting's key and values.
void print_fleet_usage(FILE *out);

}  // namespace kx7::console
