// The console's screens for one log: view it (a device log is read from the
// unit first), mail it, clear it.
#pragma once

#include "logs/device-logs.h"
#include "link/kx7.h"

namespace kx7::console {

void log_file_menu(_kx7info *info, log_id id);
void view_log(_kx7info *info, log_id id);
void email_log(log_id id);
void clear_log_file(log_id id);

}  // namespace kx7::console
