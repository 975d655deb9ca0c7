/*
 * Loads the alert hook's setting. It reads the data directory's settings file, refusing one that
 * others may change or that is too large, and parses its ALERT_HOOK and ALERT_HOOK_SECONDS lines.
 * The environment then overrides both, and a named program is checked before it is accepted. Each
 * refusal returns false with a reason in *why. A missing file, or no hook named, is not a refusal.
 */
#include "hook-setting.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "app/data-file.h"
#include "app/paths.h"
#include "seconds.h"

namespace kx7::mon {

namespace {

// Checked after each read, so a file of exactly 65536 bytes passes and one byte more is refused.
constexpr size_t SETTINGS_MAX_BYTES = 64 * 1024;

// A trailing carriage return goes too, so CRLF files parse: "ALERT_HOOK = /x\r" gives key
// "ALERT_HOOK" and value "/x".
std::string_view trim_blanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

bool set_seconds(const std::string &text, const char *name, hook_setting *out, std::string *why) {
  if (parse_seconds(text.c_str(), MAX_HOOK_SECONDS, &out->seconds)) return true;
  char reason[300];
  // The bad text is cut to 100 characters so the message fits the 300-byte buffer.
  std::snprintf(reason, sizeof reason, "%s must be a number of seconds above 0 and at most %.0f, not \"%.100s\"", name,
                MAX_HOOK_SECONDS, text.c_str());
  *why = reason;
  return false;
}

// Who may change a file the monitor trusts: its owner, who must be root
// or the monitor's own user, and nobody else.
std::string open_to_others(const std::string &path, const struct stat &st) {
  if (st.st_uid != 0 && st.st_uid != geteuid()) return path + " belongs to another user";
  // 022 is the group and other write bits. Mode 0664 fails and reads "mode 0664"; 0644 passes.
  if ((st.st_mode & 022) != 0) {
    char mode[16];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    return path + " may be changed by other users (mode " + mode + ")";
  }
  return "";
}

// The file's setting; true with nothing set when there is no file.
bool read_settings_file(hook_setting *out, std::string *why) {
  const std::string path = data_path(MONITOR_SETTINGS_NAME);
  if (path.empty()) return true;
  unique_fd fd = open_data_file(path, O_RDONLY);
  if (!fd.valid()) {
    // A missing file leaves *out as it was, with no hook and the default limit.
    if (errno == ENOENT) return true;
    *why = path + ": " + (errno == ELOOP || errno == EINVAL ? "not a regular file" : std::strerror(errno));
    return false;
  }
  struct stat st{};
  // fstat on the open descriptor, so the owner and mode checked belong to the file actually read.
  if (fstat(fd.get(), &st) != 0) {
    *why = path + ": " + std::strerror(errno);
    return false;
  }
  if (std::string reason = open_to_others(path, st); !reason.empty()) {
    *why = reason;
    return false;
  }
  std::string text;
  char buf[4096];
  for (;;) {
    const ssize_t n = read(fd.get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *why = path + ": " + std::strerror(errno);
      return false;
    }
    if (n == 0) break;
    text.append(buf, static_cast<size_t>(n));
    if (text.size() > SETTINGS_MAX_BYTES) {
      *why = path + " is too large";
      return false;
    }
  }
  std::string reason;
  if (!parse_hook_setting(text, out, &reason)) {
    *why = path + ": " + reason;
    return false;
  }
  return true;
}

}  // namespace

// Unknown keys are ignored, and a later line for the same key overrides an earlier one. An empty
// ALERT_HOOK= clears the path. The first bad ALERT_HOOK_SECONDS stops the parse.
bool parse_hook_setting(const std::string &text, hook_setting *out, std::string *why) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string_view line = trim_blanks(std::string_view(text).substr(start, end - start));
    start = end + 1;
    const size_t eq = line.find('=');
    // The '#' test runs after trimming, so an indented "# ALERT_HOOK=/x" is still a comment.
    if (line.empty() || line.front() == '#' || eq == std::string_view::npos) continue;
    const std::string_view key = trim_blanks(line.substr(0, eq));
    const std::string value(trim_blanks(line.substr(eq + 1)));
    if (key == "ALERT_HOOK") out->path = value;
    if (key == "ALERT_HOOK_SECONDS" && !set_seconds(value, "ALERT_HOOK_SECONDS", out, why)) return false;
  }
  return true;
}

// stat follows symbolic links, so the type, owner and mode checked are the target's. access tests
// execution for the real user ID.
std::string check_hook_program(const std::string &path) {
  if (path.empty() || path.front() != '/') return "the alert hook \"" + path + "\" is not an absolute path";
  struct stat st{};
  if (stat(path.c_str(), &st) != 0) return "the alert hook " + path + ": " + std::strerror(errno);
  if (!S_ISREG(st.st_mode)) return "the alert hook " + path + " is not a regular file";
  if (access(path.c_str(), X_OK) != 0) return "the alert hook " + path + " is not executable";
  if (std::string reason = open_to_others(path, st); !reason.empty()) return "the alert hook " + reason;
  return "";
}

bool load_hook_setting(hook_setting *out, std::string *why) {
  *out = hook_setting{};
  if (!read_settings_file(out, why)) return false;
  // An empty variable counts as unset, so the file's value stays.
  if (const char *path = std::getenv("KX7MON_HOOK"); path != nullptr && path[0] != '\0') out->path = path;
  if (const char *seconds = std::getenv("KX7MON_HOOK_SECONDS"); seconds != nullptr && seconds[0] != '\0')
    if (!set_seconds(seconds, "KX7MON_HOOK_SECONDS", out, why)) return false;
  // No hook named: nothing to check.
  if (out->path.empty()) return true;
  *why = check_hook_program(out->path);
  return why->empty();
}

}  // namespace kx7::mon
