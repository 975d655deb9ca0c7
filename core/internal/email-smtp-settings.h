// The SMTP settings that do not belong in "email-opts" (which every program
// reads by position and whose layout stays fixed): credentials for relays
// that want authentication, and how the relay's certificate is checked. They
// live in "smtp-settings" in the data directory, which must be mode 0600 and
// owned by the user the programs run as:
//   # comment
//   SMTP_USER=name
//   SMTP_PASSWORD=secret
//   SMTP_CA_FILE=/path/to/ca.pem      (the CA that signs an internal relay's certificate)
//   SMTP_TLS_VERIFY=yes               (no: accept any certificate; for internal relays only)
// A missing file means no authentication and full verification.
#pragma once

#include <cstdint>
#include <string>

namespace kx7 {

constexpr const char *SMTP_SETTINGS_NAME = "smtp-settings";
constexpr int SMTP_CREDENTIAL_MAX = 255;
constexpr int SMTP_CA_FILE_MAX = 4095;

struct _smtp_settings {
  char user[SMTP_CREDENTIAL_MAX + 1];
  char password[SMTP_CREDENTIAL_MAX + 1];
  char ca_file[SMTP_CA_FILE_MAX + 1];
  int32_t verify;  // 1 check the relay's certificate (the default), 0 not
};

void default_smtp_settings(_smtp_settings *settings);
// HOME/.orvanekx7/smtp-settings, "" without HOME.
std::string smtp_settings_path();
// 0 with the settings (the defaults when there is no file); -1 when the file
// must not be used (open to other users, someone else's, not a regular
// file, unreadable, a value too long), with the reason in *why.
int load_smtp_settings(_smtp_settings *settings, std::string *why);
// Parses the file's text; false with *why for a value too long for its field.
bool parse_smtp_settings(const std::string &text, _smtp_settings *settings, std::string *why);
// Writes the file atomically with mode 0600; 0 or -1.
int save_smtp_settings(const _smtp_settings *settings);

}  // namespace kx7
