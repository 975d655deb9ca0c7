// Fetching firmware from the maker's FTP server: the information text file
// chosen by the unit's array type, what it says of the current HEX file,
// and the downloads into $HOME/.orvanekx7/firmware. Downloads are done by
// the platform's "ftp" client in a child process; nothing here prints.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "link/kx7.h"

namespace kx7 {

constexpr const char *FIRMWARE_DIR_NAME = "firmware";
constexpr const char *FTP_HOST_DEFAULT = "ftp.orvane.example";
constexpr const char *FTP_HOST_VARIABLE = "KX7_FTP_HOST";  // host or host:port
constexpr size_t FTP_NAME_SIZE = 1001;                    // a server file name and its terminator
constexpr size_t INFO_FILE_MAX_BYTES = 65536;
constexpr int FTP_STALL_SECONDS = 60;         // the client gives up on a connection silent this long
constexpr int FTP_DOWNLOAD_LIMIT_SECONDS = 1800;  // and a download never takes longer than this

extern const char *const ftp_user_name;
extern const char *const ftp_passwd;

// What the firmware information file says of the current HEX file.
struct ftp_hex_file_t {
  char hex_file_name[FTP_NAME_SIZE];  // "HexFileName"
  char upgrade_version[21];           // "UpgradeVersion", control characters removed
  char hex_file_date[21];             // "HexFileDate", control characters removed
  int32_t hex_file_size;              // "HexFileSize": leading decimal digits, 0 if none
};

// The firmware server: KX7_FTP_HOST when set and sound, else the default.
std::string ftp_host_name();
// $HOME/.orvanekx7/firmware/name ("" without HOME).
std::string firmware_file_path(const char *name);

// Makes sure $HOME/.orvanekx7/firmware exists as a directory (not a link
// to one): 0, or -1.
int check_firm_up_dir();

// Starts fetching name from the server root into the firmware directory and
// returns at once with the child's process id, or -1 (nothing started, or
// name is not a plain file name). The child ends with status 0 only when the
// whole file arrived and was moved into place; the client writes to a
// temporary name, so a failed download never replaces or imitates a file.
pid_t get_file_from_ftp(const char *name);

// Waits for a child of get_file_from_ftp (polling, bounded): 0 when it
// ended with status 0; -1 for any other status or a signal (logged).
int wait_for_ftp_download(pid_t pid, const char *name);

// The information file name for an array type and product variant, or
// nullptr when the type has none.
const char *info_file_name(int array_type, int variant);

// Reads the array buffer, puts the information file's name into name
// (size bytes) and starts its download. The child's id, or -1.
pid_t get_txt_file_from_ftp(_kx7info *info, char *name, size_t size);

// Zeroes rec and fills it from the information file
// $HOME/.orvanekx7/firmware/name; rec stays zeroed when it cannot be read.
void parse_txt_file(const char *name, ftp_hex_file_t *rec);

// A name the server may give for a file: not empty, not "." or "..", no
// '/' and no control characters.
bool is_plain_file_name(const char *name);

}  // namespace kx7
