/*
 * Implements the command-line settings commands. --get prints one setting or all of them, as
 * key=value lines or as a JSON object. --set arguments are parsed into one change set that is
 * written in a single call to write_settings. A parsing mistake ends the program at once through
 * refuse with SETTINGS_EXIT_REFUSED. Messages are built from the setting table, so they name
 * exactly the keys and words it holds. report_failure maps write outcomes to statuses: 0 when the
 * unit holds the values, SETTINGS_EXIT_REFUSED for a value not offered, and EXIT_FAILED for the
 * rest.
 */
#include "settings-cmd.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>

#include "app/app-log.h"
#include "exit-status.h"
#include "unit/setting-words.h"

namespace kx7::console {

namespace {

// Tag handed to write_settings to name the command line as the source of a change.
constexpr const char *AUDIT_SOURCE = "Command Line Settings";
// Shared by a failed --get read and by the unreadable outcome of --set.
constexpr const char *UNREAD = "Unable to read the KX7 unit's configuration; nothing was written.\n";

// Exits directly, so callers need no error path of their own.
[[noreturn]] void refuse(const std::string &message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::exit(SETTINGS_EXIT_REFUSED);
}

// Built by appending: GCC 12's optimiser flags a false -Wrestrict on "\"" + text.
std::string quoted(std::string_view text) {
  // At most 100 bytes of the text are quoted, so a long argument cannot swamp the message. abc
  // becomes "abc".
  std::string out(1, '"');
  out.append(text.substr(0, 100));
  out += '"';
  return out;
}

std::string not_a_value(const setting &s, std::string_view text) {
  // A setting without choices is a number range, so the message asks for a whole number from its
  // range. With choices, it lists them.
  const std::string accepted =
      s.choices.empty() ? "a whole number from " + setting_words(s) : "one of " + setting_words(s);
  return quoted(text) + " is not a value of " + s.key + ": give " + accepted + ".";
}

const setting &expect_setting(std::string_view key) {
  // key.data() is passed with key.size() because a view cut from "NAME=VALUE" is not terminated at
  // the '='.
  const setting *s = find_setting(key.data(), key.size());
  if (s == nullptr) refuse("Unknown setting " + quoted(key) + "; the settings are " + setting_keys() + ".");
  return *s;
}

// An empty word counts as not all digits, so it stays a JSON string.
bool all_digits(const std::string &word) {
  return !word.empty() && word.find_first_not_of("0123456789") == std::string::npos;
}

// The form --set takes, as a JSON number when it is one.
nlohmann::ordered_json json_value(const setting &s, int value) {
  const std::string word = setting_word(s, value);
  // A word of 30 becomes the JSON number 30, while stored:5 or 90s stays a string.
  if (all_digits(word)) return std::stoi(word);
  return word;
}

std::string plain_text(const unit_settings &held, const setting *one) {
  // With one setting, only its word is printed, without the key, so a script can use the output
  // directly as the value.
  if (one != nullptr) return setting_word(*one, held[one->id]) + "\n";
  std::string out;
  for (const setting &s : settings_table()) out += std::string(s.key) + "=" + setting_word(s, held[s.id]) + "\n";
  return out;
}

std::string json_text(const unit_settings &held, const setting *one) {
  // ordered_json keeps the keys in settings_table order. Each entry holds value, as --set takes
  // it, and text, as the menus show it.
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  for (const setting &s : settings_table())
    if (one == nullptr || one == &s)
      j[s.key] = {{"value", json_value(s, held[s.id])}, {"text", setting_text(s, held[s.id])}};
  return j.dump() + "\n";
}

// One usage line per setting: its key, then its values, wrapped under the
// values.
void print_setting_usage(const setting &s, FILE *out) {
  // The key is padded to the width of INDENT, 29 columns. The values are split after each ", ",
  // and a piece that would pass 78 columns starts a new line under the values.
  constexpr size_t WIDTH = 78;
  constexpr const char *INDENT = "                             ";  // under the values
  std::string line = std::string("      ") + s.key;
  // resize also cuts a key longer than the indent, so the values always start at column 29.
  line.resize(std::strlen(INDENT), ' ');
  const std::string values = setting_words(s);
  size_t from = 0;
  while (from < values.size()) {
    size_t to = values.find(", ", from);
    to = to == std::string::npos ? values.size() : to + 2;
    const std::string item = values.substr(from, to - from);
    if (line.size() + item.size() > WIDTH) {
      std::fprintf(out, "%s\n", line.c_str());
      line = INDENT;
    }
    line += item;
    from = to;
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  std::fprintf(out, "%s\n", line.c_str());
}

int report_refusal(const setting_changes &changes, const settings_write &w) {
  const setting &s = setting_of(w.not_offered);
  // Shows the value the change asked for, turned back into its word rather than the raw argument.
  std::fprintf(stderr, "%s\n", not_a_value(s, setting_word(s, *changes[s.id])).c_str());
  return SETTINGS_EXIT_REFUSED;
}

int report_failure(const setting_changes &changes, const settings_write &w) {
  // not_offered is answered like a parse error. written and unchanged count as success. Every
  // other outcome prints its reason and returns EXIT_FAILED.
  switch (w.outcome) {
    case settings_outcome::unreadable: std::fputs(UNREAD, stderr); break;
    case settings_outcome::refused: std::fputs("Settings not written: the unit refused the write.\n", stderr); break;
    case settings_outcome::unanswered:
      std::fputs("Settings not written: the unit did not answer the write.\n", stderr);
      break;
    case settings_outcome::not_kept:
      // w.held is the set of values read back after the write.
      std::fprintf(stderr, "Settings not kept: after the write the unit holds %s.\n",
                   describe_held(changes, w.held).c_str());
      break;
    case settings_outcome::unconfirmed:
      std::fputs("Settings written, but not confirmed: the unit's configuration could not be read again.\n",
                 stderr);
      break;
    case settings_outcome::not_offered: return report_refusal(changes, w);
    case settings_outcome::written:
    case settings_outcome::unchanged: return 0;
  }
  return EXIT_FAILED;
}

}  // namespace

void print_fleet_usage(FILE *out) {
  std::fputs("    --check\t One line for a monitoring system: KX7 OK, WARNING, CRITICAL\n", out);
  std::fputs("\t\t or UNKNOWN, then performance data (status 0, 1, 2 or 3).\n", out);
  std::fputs("    --get NAME\t Print one setting's value as --set takes it; NAME all prints\n", out);
  std::fputs("\t\t every setting as NAME=VALUE lines, or with --json as one\n", out);
  std::fputs("\t\t JSON object giving each value and the text the menus show.\n", out);
  std::fputs("    --set NAME=VALUE Change a setting; repeat it for other settings, all in\n", out);
  std::fputs("\t\t one write (status 0 the unit holds every value, 2 unknown\n", out);
  std::fputs("\t\t name, value not taken or a setting given twice, 255 not\n", out);
  std::fputs("\t\t written or not kept). A choice is given by its word, in any\n", out);
  std::fputs("\t\t case; a number in the setting's unit; a time in seconds or\n", out);
  std::fputs("\t\t with its unit (90s, 1m). A value the unit holds outside the\n", out);
  std::fputs("\t\t list prints as itself or as stored:N, and is taken back only\n", out);
  std::fputs("\t\t while the unit holds it.\n", out);
  std::fputs("    The settings (NAME, then its values):\n", out);
  for (const setting &s : settings_table()) print_setting_usage(s, out);
}

std::string setting_keys() {
  std::string out;
  for (const setting &s : settings_table()) out += (out.empty() ? "" : ", ") + std::string(s.key);
  return out;
}

const char *expect_get_name(const char *name) {
  // GET_ALL is taken as it is. Any other name must be a known setting, or refuse ends the program.
  if (std::strcmp(name, GET_ALL) != 0) expect_setting(name);
  return name;
}

void expect_setting_change(const char *arg, setting_changes *changes) {
  const std::string_view text(arg);
  const size_t equals = text.find('=');
  // The first '=' splits key from value, so the value may itself hold '='.
  if (equals == std::string_view::npos) refuse("The --set option takes NAME=VALUE, not " + quoted(text) + ".");
  const setting &s = expect_setting(text.substr(0, equals));
  const std::string_view value = text.substr(equals + 1);
  const std::optional<int> parsed = parse_setting_word(s, value);
  // parse_setting_word gives no value for a word the setting does not take.
  if (!parsed) refuse(not_a_value(s, value));
  // add fails for a setting already in the change set, so each setting may appear only once per
  // command.
  if (!changes->add(s.id, *parsed))
    refuse("The setting " + std::string(s.key) + " is given twice; give each setting once.");
}

int get_command(_kx7info *info, const char *name, bool json) {
  // The search has just read the configuration: a read needs no second one.
  if (read_config_once(info) != 0) {
    std::fputs(UNREAD, stderr);
    return EXIT_FAILED;
  }
  const unit_settings held = held_settings(info);
  const setting *one = find_setting(name);  // none for "all"
  // When one is nullptr, both printers cover every setting.
  const std::string out = json ? json_text(held, one) : plain_text(held, one);
  std::fputs(out.c_str(), stdout);
  // Flushed before the status is returned, so the output is complete even if the caller exits at
  // once.
  std::fflush(stdout);
  return 0;
}

int set_command(_kx7info *info, const setting_changes &changes, bool verbose) {
  const settings_write w = write_settings(info, changes, AUDIT_SOURCE);
  if (!w.ok()) return report_failure(changes, w);
  // Verbose output goes to standard output and tells an unchanged write apart from a real one.
  if (verbose)
    std::printf("Settings %s: %s\n", w.outcome == settings_outcome::unchanged ? "already so" : "written",
                describe_changes(changes).c_str());
  return 0;
}

}  // namespace kx7::console
