/*
 * Serves the script form of the log command. A script name is mapped to a device log id through
 * one table, the log is read from the unit into its log file, and that file's dump is copied to
 * standard output or to a named file. Each failure prints one line on standard error and returns
 * EXIT_FAILED. An empty log and a log with unread blocks get their own statuses. The one NAMES
 * table feeds the lookup, the message list and the name list, so a row added there is known to all
 * three.
 */
#include "log-cmd.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/data-file.h"
#include "exit-status.h"

namespace kx7::console {

namespace {

// Limit handed to read_data_file for the dump: 1 << 20 is 1,048,576 bytes.
constexpr size_t DUMP_MAX_BYTES = 1 << 20;  // eight blocks are about 20 KB

struct script_name {
  const char *name;
  log_id id;
};
// The lookup compares whole names exactly and with case, so "Event" is not found. The two listing
// functions give the names in this row order.
constexpr script_name NAMES[] = {{"cp-cmp", LOG_COPY_COMPARE},
                                 {"event", LOG_EVENT},
                                 {"write", LOG_WRITE},
                                 {"host-err", LOG_HOST_ERROR},
                                 {"ch-err", LOG_CHANNEL_ERROR}};

// Flushes standard output first, so what was printed there comes before the error on a shared
// terminal. detail is appended with no separator, so callers end what with their own ": ". The
// result is always EXIT_FAILED, so a caller can return it directly.
int fail(const char *what, const std::string &detail) {
  std::fflush(stdout);
  std::fprintf(stderr, "%s%s\n", what, detail.c_str());
  return EXIT_FAILED;
}

}  // namespace

// No script name maps to LOG_APPLICATION, so a caller can tell an unknown name by that result.
log_id log_id_from_script_name(const char *name) {
  for (const script_name &n : NAMES)
    if (std::strcmp(n.name, name) == 0) return n.id;
  return LOG_APPLICATION;
}

const char *script_log_names() {
  // Built on the first call and kept in a function-local static, so the returned pointer stays
  // valid for the rest of the program. From this table it reads "cp-cmp, event, write, host-err,
  // ch-err".
  static const std::string names = [] {
    std::string text;
    for (const script_name &n : NAMES) text += (text.empty() ? "" : ", ") + std::string(n.name);
    return text;
  }();
  return names.c_str();
}

std::vector<const char *> script_log_name_list() {
  std::vector<const char *> names;
  for (const script_name &n : NAMES) names.push_back(n.name);
  return names;
}

int write_log_for_script(_kx7info *info, log_id id, const char *out_path) {
  int unread = 0;
  // unread receives the count of log blocks that could not be read. A result of -1 means the unit
  // could not be reached.
  const int result = get_kx7_log(info, id, &unread);
  // An empty log returns before any output is written, so no file is created or replaced.
  if (result == LOG_EMPTY) return LOG_EXIT_EMPTY;
  if (result == -1) return fail("Unable to access KX7 unit.", "");
  const std::string path = log_file_path(id);
  if (result == LOG_FILE_UNWRITABLE) return fail("Unable to open log file for writing: ", path);
  std::string dump;
  // The dump is read back from the log file at log_file_path(id).
  if (!read_data_file(path, dump, DUMP_MAX_BYTES)) return fail("Unable to read ", path);

  if (out_path == nullptr) {
    std::fflush(stdout);
    // errno is read straight after the failed write, before another call can change it.
    if (!write_all_fd(STDOUT_FILENO, dump)) return fail("Unable to write the log: ", std::strerror(errno));
  } else if (replace_own_data_file(out_path, dump) != 0) {
    return fail("Unable to write ", std::string(out_path) + ": " + std::strerror(errno));
  }
  // The dump is already out. The count goes to standard error, so standard output holds only the
  // dump. An unread of 1 prints "1 block of the log could not be read.".
  if (unread == 0) return 0;
  std::fprintf(stderr, "%d block%s of the log could not be read.\n", unread, unread == 1 ? "" : "s");
  return LOG_EXIT_PARTIAL;
}

}  // namespace kx7::console
