#include "settings-cmd.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>

#include "app/app-log.h"
#include "exit-status.h"

namespace kx7::console {

namespace {

constexpr const char *AUDIT_SOURCE = "Command Line Settings";
constexpr const char *UNREAD = "Unable to read the KX7 unit's configuration; nothing was written.\n";

[[noreturn]] void refuse(const std::string &message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::exit(SETTINGS_EXIT_REFUSED);
}

// Built by appending: GCC 12's optimiser flags a false -Wrestrict on "\"" + text.
std::string quoted(std::string_view text) {
  std::string out(1, '"');
  out.append(text.substr(0, 100));
  out += '"';
  return out;
}

// What a value of this setting may be, for a refusal.
std::string accepted_values(const setting &s) {
  if (s.choices.empty())
    return "a whole number from " + std::to_string(s.low) + " to " + std::to_string(s.high);
  std::string names;
  for (const char *name : s.choices) names += (names.empty() ? "" : ", ") + quoted(name);
  return "one of " + names + " (or its number, " + std::to_string(s.low) + " to " + std::to_string(s.high) + ")";
}

const setting &expect_setting(std::string_view key) {
  const setting *s = find_setting(key);
  if (s == nullptr) refuse("Unknown setting " + quoted(key) + "; the settings are " + setting_keys() + ".");
  return *s;
}

// A choice as its name, a number (or a stored byte no choice stands for) as a number.
nlohmann::ordered_json json_value(const setting &s, int value) {
  if (!s.choices.empty() && setting_in_range(s, value)) return setting_text(s, value);
  return value;
}

std::string plain_text(const unsigned char *config, const setting *one) {
  if (one != nullptr) return setting_text(*one, setting_value(*one, config)) + "\n";
  std::string out;
  for (const setting &s : settings_table()) out += std::string(s.key) + "=" + setting_text(s, setting_value(s, config)) + "\n";
  return out;
}

std::string json_text(const unsigned char *config, const setting *one) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  for (const setting &s : settings_table())
    if (one == nullptr || one == &s) j[s.key] = json_value(s, setting_value(s, config));
  return j.dump() + "\n";
}

// "baud_rate=9600, copy_percent=50"
std::string described(const setting_changes &changes) {
  std::string out;
  for (const setting &s : settings_table()) {
    const std::optional<int> &v = changes.values[static_cast<size_t>(s.id)];
    if (v) out += (out.empty() ? "" : ", ") + std::string(s.key) + "=" + setting_text(s, *v);
  }
  return out;
}

void store_changes(unsigned char *config, const setting_changes &changes) {
  for (const setting &s : settings_table())
    if (const std::optional<int> &v = changes.values[static_cast<size_t>(s.id)]) store_setting(s, config, *v);
}

// After a write the unit never answered: it counts only when the unit now
// holds every value.
bool unit_holds(_kx7info *info, const setting_changes &changes) {
  if (read_buffers(info, BUFF_CONFIG) != 0) return false;
  for (const setting &s : settings_table()) {
    const std::optional<int> &v = changes.values[static_cast<size_t>(s.id)];
    if (v && setting_value(s, info->config_buff) != *v) return false;
  }
  return true;
}

void audit(const setting_changes &changes, const char *outcome) {
  const std::string text = "Settings " + described(changes) + ": " + outcome;
  write_kx7_app_log(AUDIT_SOURCE, text.c_str());
}

// One usage line per setting: its key, then its choices or its range,
// wrapped under the values.
void print_setting_usage(const setting &s, FILE *out) {
  constexpr size_t WIDTH = 78;
  constexpr const char *INDENT = "                             ";  // under the values
  std::string line = std::string("      ") + s.key;
  line.resize(std::strlen(INDENT), ' ');
  if (s.choices.empty()) {
    line += std::to_string(s.low) + " to " + std::to_string(s.high);
  } else {
    bool first = true;
    for (const char *name : s.choices) {
      const std::string item = std::string(first ? "" : ", ") + name;
      if (line.size() + item.size() > WIDTH) {
        std::fprintf(out, "%s,\n", line.c_str());
        line = INDENT + std::string(name);
      } else {
        line += item;
      }
      first = false;
    }
  }
  std::fprintf(out, "%s\n", line.c_str());
}

}  // namespace

void print_fleet_usage(FILE *out) {
  std::fputs("    --check\t One line for a monitoring system: KX7 OK, WARNING, CRITICAL\n", out);
  std::fputs("\t\t or UNKNOWN, then performance data (status 0, 1, 2 or 3).\n", out);
  std::fputs("    --get NAME\t Print one setting's value; NAME all prints every setting as\n", out);
  std::fputs("\t\t NAME=VALUE lines, or with --json as one JSON object.\n", out);
  std::fputs("    --set NAME=VALUE Change a setting; repeat it for more, all in one write\n", out);
  std::fputs("\t\t (status 0 written, 2 unknown name or value out of range,\n", out);
  std::fputs("\t\t 255 not written). A value is a choice's name or number.\n", out);
  std::fputs("    The settings (NAME, then its choices or range):\n", out);
  for (const setting &s : settings_table()) print_setting_usage(s, out);
}

bool setting_changes::any() const {
  for (const std::optional<int> &v : values)
    if (v) return true;
  return false;
}

std::string setting_keys() {
  std::string out;
  for (const setting &s : settings_table()) out += (out.empty() ? "" : ", ") + std::string(s.key);
  return out;
}

const char *expect_get_name(const char *name) {
  if (std::strcmp(name, GET_ALL) != 0) expect_setting(name);
  return name;
}

void expect_setting_change(const char *arg, setting_changes *changes) {
  const std::string_view text(arg);
  const size_t equals = text.find('=');
  if (equals == std::string_view::npos) refuse("The --set option takes NAME=VALUE, not " + quoted(text) + ".");
  const setting &s = expect_setting(text.substr(0, equals));
  const std::string_view value = text.substr(equals + 1);
  const std::optional<int> parsed = parse_setting_value(s, value);
  if (!parsed) refuse(quoted(value) + " is not a value of " + s.key + ": give " + accepted_values(s) + ".");
  changes->values[static_cast<size_t>(s.id)] = parsed;
}

int get_command(_kx7info *info, const char *name, bool json) {
  if (read_buffers(info, BUFF_CONFIG) != 0) {
    std::fputs(UNREAD, stderr);
    return EXIT_FAILED;
  }
  const setting *one = find_setting(name);  // none for "all"
  const std::string out = json ? json_text(info->config_buff, one) : plain_text(info->config_buff, one);
  std::fputs(out.c_str(), stdout);
  std::fflush(stdout);
  return 0;
}

int set_command(_kx7info *info, const setting_changes &changes, bool verbose) {
  if (read_buffers(info, BUFF_CONFIG) != 0) {
    std::fputs(UNREAD, stderr);
    audit(changes, "not written, the configuration could not be read");
    return EXIT_FAILED;
  }
  unsigned char before[DATA_SIZE];
  std::memcpy(before, info->config_buff, sizeof before);
  store_changes(info->config_buff, changes);
  // Nothing to change: the unit is not written at all.
  if (std::memcmp(before, info->config_buff, sizeof before) == 0) {
    if (verbose) std::printf("Settings already so: %s\n", described(changes).c_str());
    return 0;
  }
  const int result = write_buffers(info, BUFF_CONFIG);
  if (result == 0 || (result == KX7_BUSY && unit_holds(info, changes))) {
    audit(changes, "written");
    if (verbose) std::printf("Settings written: %s\n", described(changes).c_str());
    return 0;
  }
  const char *why = result == KX7_BUSY ? "the unit did not answer the write" : "the unit refused the write";
  audit(changes, (std::string("not written, ") + why).c_str());
  std::fprintf(stderr, "Settings not written: %s.\n", why);
  return EXIT_FAILED;
}

}  // namespace kx7::console
