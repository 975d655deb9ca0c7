// The application log shared by every program.
#pragma once

#include <cstdio>

namespace kx7 {

constexpr long LOG_SIZE_LIMIT = 1048576;  // bytes; larger logs are trimmed
constexpr int LOG_KEEP_LINES = 10000;

void write_kx7_app_log(const char *source, const char *message);
void check_resize__log_file(const char *path);
const char *get_current_log_date_time();
void print_header_to_log_file(FILE *out);

}  // namespace kx7
