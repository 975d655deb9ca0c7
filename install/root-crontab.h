// Root's crontab through the `crontab` program found on PATH.
#pragma once

#include <string>

namespace kx7::inst {

// Reads root's crontab into *table ("" when root has none). False, with
// *why, when `crontab -l` failed for any other reason than having none.
bool read_root_crontab(std::string *table, std::string *why);
// Installs table as root's crontab.
bool write_root_crontab(const std::string &table, std::string *why);

}  // namespace kx7::inst
