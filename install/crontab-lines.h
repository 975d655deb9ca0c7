// Root's crontab as text: the line that starts the monitor at boot, added
// once and taken out again, every other line kept as it was, in order.
#pragma once

#include <string>

namespace kx7::inst {

// "@reboot PROGRAM", the path quoted for the shell cron runs it with when
// it holds anything but letters, digits and "/._+-".
std::string cron_line(const std::string &program);
// Whether one line of a crontab starts program at boot: "@reboot", then
// any NAME=value words, then program as the command (quoted or not, with
// arguments or not), blanks of any kind between them. A comment line or a
// line for another time or command does not.
bool starts_at_boot(const std::string &line, const std::string &program);
// Whether any line of the table starts program at boot.
bool crontab_has_line(const std::string &table, const std::string &program);
// The table with cron_line(program) added at its end (a missing final line
// end first); the table itself when a line already starts program at boot.
std::string crontab_with_line(const std::string &table, const std::string &program);
// The table without any line that starts program at boot.
std::string crontab_without_line(const std::string &table, const std::string &program);

}  // namespace kx7::inst
