// The download offer's two fetches, shared by the console's and the
// window's firmware screens.
#include "app/app-log.h"
#include "app/data-file.h"
#include "firmware/ftp-functions.h"

namespace kx7 {

namespace {
constexpr const char *SOURCE = "get_fw_hex_file_from_ftp";
}

// Downloads the firmware information text file, parses it into *rec and accepts it only when the
// named HEX file is a plain file name. Each step must succeed in order: the update directory
// check, the FTP request, wait returning 0 and the file being present. Any failure returns -1 with
// *rec left unparsed.
int fetch_firmware_info(_kx7info *info, ftp_hex_file_t *rec, const ftp_waiter &wait) {
  if (check_firm_up_dir() != 0) return -1;
  char name[FTP_NAME_SIZE];
  ftp_download info_file;
  if (get_txt_file_from_ftp(info, name, sizeof name, &info_file) < 0 || wait(&info_file) != 0) return -1;
  if (!check_file_exist(firmware_file_path(name).c_str())) return -1;
  parse_txt_file(name, rec);
  if (!is_plain_file_name(rec->hex_file_name)) {
    write_kx7_app_log(SOURCE, "The firmware information file names no plain HEX file name; nothing fetched.");
    return -1;
  }
  return 0;
}

int fetch_firmware_file(const ftp_hex_file_t &rec, ftp_download *download, const ftp_waiter &wait,
                        std::string *path) {
  ftp_expect expect;
  expect.size = rec.hex_file_size;
  expect.firmware = true;
  // The fetch is told the expected size and that the file is firmware. *path is set only after
  // both the request and wait succeed.
  if (get_file_from_ftp(rec.hex_file_name, expect, download) < 0 || wait(download) != 0) return -1;
  *path = firmware_file_path(rec.hex_file_name);
  return 0;
}

}  // namespace kx7
