// Fetching firmware from the maker's FTP server: the information text file
// chosen by the unit's array type, what it says of the current HEX file,
// and the downloads into $HOME/.orvanekx7/firmware. Downloads are done by
// the platform's "ftp" client in a child process; nothing here prints.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/child.h"
#include "base/temp-file.h"
#include "firmware/flash-hex.h"
#include "link/kx7.h"

namespace kx7 {

constexpr const char *FIRMWARE_DIR_NAME = "firmware";
constexpr const char *FTP_HOST_DEFAULT = "ftp.orvane.example";
constexpr const char *FTP_HOST_VARIABLE = "KX7_FTP_HOST";  // host or host:port
constexpr size_t FTP_NAME_SIZE = 1001;                    // a server file name and its terminator
constexpr size_t INFO_FILE_MAX_BYTES = 65536;
constexpr int FTP_STALL_SECONDS = 60;         // the client gives up on a connection silent this long
constexpr const char *FTP_STALL_VARIABLE = "KX7_FTP_STALL_SECONDS";  // for tests: 1 to 3600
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

// What a download must be to be kept. The client's own exit status says
// little (it ends with 0 after a transfer the server aborted, or one it
// gave up on as stalled), so the transfer's end is taken from what the
// server replied, and the file is judged by its size and content.
struct ftp_expect {
  int64_t max_bytes = HEX_FILE_MAX_BYTES;  // never more: the client cannot write past it
  int64_t size = 0;                        // the announced size it must have; 0: none announced
  bool firmware = false;                   // and, none announced, the HEX reader must accept it
};

// One download: the client writes to a temporary file in the firmware
// directory, which is removed on every failure and when a terminating
// signal ends the program meanwhile, and renamed to the file's name only
// when the download is kept. So a failed, cut or refused download never
// replaces or imitates a file.
struct ftp_download {
  pid_t pid = -1;  // the supervising child
  std::string name;
  std::string temp_path;
  ftp_expect expect;
  int64_t size = -1;  // the bytes that arrived, once the transfer was complete
  std::unique_ptr<temp_file_guard> temp;
};

// Starts fetching name from the server root and returns at once with the
// child's process id, or -1 (nothing started, or name is not a plain file
// name).
pid_t get_file_from_ftp(const char *name, const ftp_expect &expect, ftp_download *download);

// Waits for it (polling, bounded); keeps the file at its name only when the
// transfer was complete and the file is what expect asks: 0, else -1
// (logged, the temporary file removed).
int wait_for_ftp_download(ftp_download *download);
// The same judgement for a caller that waited for download->pid itself:
// how that wait ended and the child's wait status.
int ftp_download_ended(ftp_download *download, child_wait end, int status);
// The longest a caller waits for a download's child: the child's own
// limit and some slack.
constexpr long FTP_WAIT_LIMIT_MS = (FTP_DOWNLOAD_LIMIT_SECONDS + 30) * 1000L;

// The information file name for an array type and product variant, or
// nullptr when the type has none.
const char *info_file_name(int array_type, int variant);
// The file name pattern of that product's HEX files ("Mirvox*_U.hex"), or
// nullptr when the type has none.
const char *firmware_file_pattern(int array_type, int variant);

// Reads the array buffer, puts the information file's name into name
// (size bytes) and starts its download. The child's id, or -1.
pid_t get_txt_file_from_ftp(_kx7info *info, char *name, size_t size, ftp_download *download);

// Zeroes rec and fills it from the information file
// $HOME/.orvanekx7/firmware/name; rec stays zeroed when it cannot be read.
void parse_txt_file(const char *name, ftp_hex_file_t *rec);

// The download offer of the firmware screens, whose waiting and questions
// are the front end's. wait waits for a download's child and keeps or
// refuses the file as wait_for_ftp_download does: 0 kept, else -1.
using ftp_waiter = std::function<int(ftp_download *)>;
// Fetches the information file for this unit's array type and reads it
// into rec: 0 when it names a HEX file by a plain file name, -1 (logged
// when the name is not plain) when there is nothing to offer.
int fetch_firmware_info(_kx7info *info, ftp_hex_file_t *rec, const ftp_waiter &wait);
// Fetches the HEX file rec names, held to the size rec announces (or, none
// announced, to what the HEX reader accepts): 0 with its local path.
// download shows the transfer meanwhile and how much arrived afterwards.
int fetch_firmware_file(const ftp_hex_file_t &rec, ftp_download *download, const ftp_waiter &wait,
                        std::string *path);

// A name the server may give for a file: not empty, not "." or "..", no
// '/' and no control characters.
bool is_plain_file_name(const char *name);

}  // namespace kx7
