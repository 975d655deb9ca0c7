// The setting names and values the shell completes for --get and --set,
// from the settings table: a value is offered as --get prints it, which is
// what --set takes back.
#pragma once

#include <string>
#include <vector>

#include "base/completion-table.h"
#include "unit/settings.h"

namespace kx7::console {

// Each value of a setting with choices, in the table's order, as --get
// prints it; none for a number, which is any in its range.
std::vector<std::string> completion_values(const setting &s);

// The table's rows for --get (every key and "all") and --set (KEY=VALUE).
void setting_name_values(completion_table &table, const char *option);
void setting_pair_values(completion_table &table, const char *option);

}  // namespace kx7::console
