// The application log's trim: every entry runs it, nothing else needs to.
#pragma once

#include "app/app-log.h"

namespace kx7 {

// Cuts a log larger than LOG_SIZE_LIMIT to its last LOG_KEEP_LINES lines, or
// to its newest whole entries within LOG_TRIM_TARGET bytes when those lines
// are longer, under the log's lock (path + ".lock", or the log's directory
// when that name is taken by something else) so no concurrent entry is lost.
void check_resize__log_file(const char *path);

}  // namespace kx7
