/*
 * Reads, checks and writes the SMTP settings file, a text of KEY=value lines giving the user,
 * password, CA file and whether TLS is verified. load_smtp_settings opens the file and refuses it
 * unless the effective user owns it, no group or other permission bit is set and it stays within
 * 64 KiB. It then hands the text to parse_smtp_settings, which starts from the defaults.
 * save_smtp_settings writes the same four keys back with mode 0600, and both wipe the text that
 * held the password once done.
 */
#include "internal/email-smtp-settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "app/data-file.h"
#include "app/paths.h"

namespace kx7 {

namespace {

constexpr size_t SETTINGS_MAX_BYTES = 64 * 1024;

// Copies the value and a terminator into a fixed field, leaving the field untouched on failure; a
// field of 64 bytes takes at most 63.
bool set_value(char *field, size_t size, std::string_view value, const char *key, std::string *why) {
  if (value.size() >= size) {
    *why = std::string(key) + " is longer than " + std::to_string(size - 1) + " bytes";
    return false;
  }
  std::memcpy(field, value.data(), value.size());
  field[value.size()] = '\0';
  return true;
}

bool is_no(std::string_view v) { return v == "no" || v == "No" || v == "NO" || v == "0" || v == "false"; }

std::string_view trim_blanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

// These defaults (empty strings, verification on) also stand when no file or path exists.
void default_smtp_settings(_smtp_settings *settings) {
  std::memset(settings, 0, sizeof *settings);
  settings->verify = 1;
}

std::string smtp_settings_path() { return data_path(SMTP_SETTINGS_NAME); }

bool parse_smtp_settings(const std::string &text, _smtp_settings *settings, std::string *why) {
  default_smtp_settings(settings);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    start = end + 1;
    // Lines ended by CRLF parse as those ended by LF.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const size_t eq = line.find('=');
    // The line holds '=' here, so trimming leaves it non-empty and front() is safe.
    if (eq == std::string_view::npos || trim_blanks(line).front() == '#') continue;
    const std::string_view key = trim_blanks(line.substr(0, eq));
    // A password may begin or end with blanks: values are taken as written.
    const std::string_view value = line.substr(eq + 1);
    bool ok = true;
    // Unknown keys are ignored, and a repeated key keeps its last value; only is_no's spellings
    // turn verification off.
    if (key == "SMTP_USER")
      ok = set_value(settings->user, sizeof settings->user, value, "SMTP_USER", why);
    else if (key == "SMTP_PASSWORD")
      ok = set_value(settings->password, sizeof settings->password, value, "SMTP_PASSWORD", why);
    else if (key == "SMTP_CA_FILE")
      ok = set_value(settings->ca_file, sizeof settings->ca_file, trim_blanks(value), "SMTP_CA_FILE", why);
    else if (key == "SMTP_TLS_VERIFY")
      settings->verify = is_no(trim_blanks(value)) ? 0 : 1;
    if (!ok) return false;
  }
  return true;
}

int load_smtp_settings(_smtp_settings *settings, std::string *why) {
  default_smtp_settings(settings);
  const std::string path = smtp_settings_path();
  // Without a path or a file, the defaults apply and the load succeeds.
  if (path.empty()) return 0;
  unique_fd fd = open_data_file(path, O_RDONLY);
  if (!fd.valid()) {
    if (errno == ENOENT) return 0;
    *why = path + ": " + (errno == ELOOP || errno == EINVAL ? "not a regular file" : std::strerror(errno));
    return -1;
  }
  struct stat st{};
  if (fstat(fd.get(), &st) != 0) {
    *why = path + ": " + std::strerror(errno);
    return -1;
  }
  // A file owned by another user is refused even when its mode is 0600.
  if (st.st_uid != geteuid()) {
    *why = path + " belongs to another user; it must be the own file of the user the programs run as";
    return -1;
  }
  // Any group or other bit refuses the file; a file of mode 0640 is reported as "mode 0640".
  if ((st.st_mode & 077) != 0) {
    char mode[16];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    *why = path + " is open to other users (mode " + mode + "); make it mode 0600 (chmod 600 " + path + ")";
    return -1;
  }
  std::string text;
  char buf[4096];
  for (;;) {
    const ssize_t n = read(fd.get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *why = path + ": " + std::strerror(errno);
      return -1;
    }
    if (n == 0) break;
    text.append(buf, static_cast<size_t>(n));
    // The size is checked after each read, so at most one buffer more than the limit is taken in.
    if (text.size() > SETTINGS_MAX_BYTES) {
      *why = path + " is too large";
      return -1;
    }
  }
  std::string reason;
  const bool parsed = parse_smtp_settings(text, settings, &reason);
  // The copy holding the password is wiped whether or not parsing succeeded.
  explicit_bzero(text.data(), text.size());
  if (!parsed) {
    *why = path + ": " + reason;
    return -1;
  }
  return 0;
}

int save_smtp_settings(const _smtp_settings *settings) {
  const std::string path = smtp_settings_path();
  if (path.empty()) return -1;
  // A CR or LF in any value refuses the save with -1 before anything is written.
  for (const char *value : {settings->user, settings->password, settings->ca_file})
    if (std::strpbrk(value, "\r\n") != nullptr) return -1;  // would split into a line of its own
  std::string text = "# SMTP settings of the KX7 programs; keep this file mode 0600.\n";
  text += std::string("SMTP_USER=") + settings->user + "\n";
  text += std::string("SMTP_PASSWORD=") + settings->password + "\n";
  text += std::string("SMTP_CA_FILE=") + settings->ca_file + "\n";
  text += std::string("SMTP_TLS_VERIFY=") + (settings->verify ? "yes" : "no") + "\n";
  const int result = replace_data_file(path, text, 0600);
  explicit_bzero(text.data(), text.size());
  return result;
}

}  // namespace kx7
