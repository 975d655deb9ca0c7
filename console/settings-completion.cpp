/*
 * Turns the settings table into shell completion rows: every key plus "all" for --get, and
 * KEY=VALUE pairs for --set built from each setting's choice words.
 */
#include "settings-completion.h"

#include "settings-cmd.h"

namespace kx7::console {

std::vector<std::string> completion_values(const setting &s) {
  std::vector<std::string> values;
  // The words --set takes for a choice; a number completes to nothing.
  for (const setting_choice &c : s.choices) values.emplace_back(c.word);
  return values;
}

void setting_name_values(completion_table &table, const char *option) {
  table.word(option, GET_ALL);
  for (const setting &s : settings_table()) table.word(option, s.key);
}

void setting_pair_values(completion_table &table, const char *option) {
  for (const setting &s : settings_table()) {
    const std::vector<std::string> values = completion_values(s);
    // A number setting has no choice words, so it gets a row with the key alone; a setting with
    // choices gets only its KEY=VALUE rows.
    if (values.empty()) table.pair(option, s.key);
    for (const std::string &value : values) table.pair(option, s.key, value);
  }
}

}  // namespace kx7::console
