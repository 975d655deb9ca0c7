#include "app/app-config.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/data-file.h"
#include "app/app-log.h"
#include "app/paths.h"

namespace kx7 {

namespace {

constexpr size_t CONFIG_MAX_BYTES = 1 << 20;  // far more than one line; refuses a runaway file
constexpr size_t LINE_MAX_CHARS = 2099;

// The number behind the first word of a "LAST_IM_TM" line. A negative one
// is no time: no copy ended before 1970, and a report would show a year
// such as -1199.
bool scan_time(const std::string &line, int64_t *when) {
  if (line.compare(0, std::strlen(LAST_IMAGE_KEY), LAST_IMAGE_KEY) != 0) return false;
  const std::string cut = line.substr(0, LINE_MAX_CHARS);
  long long value = 0;
  if (std::sscanf(cut.c_str(), "%*s %lld", &value) != 1 || value < 0) return false;
  *when = value;
  return true;
}

}  // namespace

int write_last_image_time(int64_t when) {
  const std::string path = data_path(CONFIG_NAME);
  if (path.empty()) return -1;
  char line[64];
  std::snprintf(line, sizeof line, "%s= %" PRId64 "\n", LAST_IMAGE_KEY, when);
  return replace_data_file(path, line);
}

int read_last_image_time(int64_t *when) {
  const std::string path = data_path(CONFIG_NAME);
  std::string text;
  if (path.empty() || !read_data_file(path, text, CONFIG_MAX_BYTES)) return -1;
  bool found = false;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    int64_t value = 0;
    if (scan_time(text.substr(start, end - start), &value)) {
      *when = value;
      found = true;
    }
    start = end + 1;
  }
  return found ? 0 : 1;
}

bool is_root_user() { return geteuid() == 0; }

int check_install_directory() {
  const std::string config = data_path(CONFIG_NAME);
  struct stat st{};
  if (config.empty() || lstat(config.c_str(), &st) != 0) return -1;
  // A link, FIFO or directory there is not the installation's file: reading
  // or replacing it could block, or act on something else.
  if (!S_ISREG(st.st_mode)) {
    const std::string message = config + " is not a regular file";
    write_kx7_app_log("Finding Install Directory", message.c_str());
    return -1;
  }
  return 0;
}

}  // namespace kx7
