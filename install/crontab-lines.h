// Root's crontab as text: the installer's one line added or taken out,
// every other line kept as it was, in order.
#pragma once

#include <string>

namespace kx7::inst {

// Whether a line of the table is `line` (blanks around it do not count).
bool crontab_has_line(const std::string &table, const std::string &line);
// The table with line added at its end (a missing final line end first);
// the table itself when the line is already there.
std::string crontab_with_line(const std::string &table, const std::string &line);
// The table without any line that is `line`.
std::string crontab_without_line(const std::string &table, const std::string &line);

}  // namespace kx7::inst
