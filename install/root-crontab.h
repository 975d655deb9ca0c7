// Root's crontab through the `crontab` program found on PATH, which must
// answer within CRONTAB_LIMIT_MS (it is stopped then, and the step fails).
#pragma once

#include <string>

namespace kx7::inst {

constexpr long CRONTAB_LIMIT_MS = 10000;

// Reads root's crontab into *table ("" when root has none). False, with
// *why, when `crontab -l` failed for any other reason than having none.
bool read_root_crontab(std::string *table, std::string *why);
// Installs table as root's crontab. The terminating signals are held
// meanwhile: root's table is replaced whole or not at all.
bool write_root_crontab(const std::string &table, std::string *why);

}  // namespace kx7::inst
