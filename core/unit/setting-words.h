// What people read and scripts give for a setting's value (settings.h).
// A choice is given by its word, in any case (the text the menus show is
// taken too); a number in the setting's own unit; a time in seconds, or
// with its unit (90s, 1m, 500ms). A code the unit holds that no choice
// stands for reads as "stored:N", and a number out of range as itself:
// either is taken back only while the unit holds it (settings-write.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "unit/settings.h"

namespace kx7 {

// The form a script gives and --get prints: "9600", "on_off", "2m", "37",
// "stored:9".
std::string setting_word(const setting &s, int value);
// The text the menus and tabs show: "Beep On/Off", "2 Minutes", "37"; for a
// code no choice stands for, "unknown (stored N)".
std::string setting_text(const setting &s, int value);
// The value a script's text stands for, or nothing when it names none. It
// may be a value the menus do not offer (setting_offers).
std::optional<int> parse_setting_word(const setting &s, std::string_view text);
// What a value of the setting may be, for the usage and messages:
// "disable, continuous, on_off", "1, 2, 5, 10 (seconds)", "1 to 100".
std::string setting_words(const setting &s);

}  // namespace kx7
