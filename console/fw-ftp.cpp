// The download offer of the firmware screen: fetch the information file for
// this unit, offer the HEX file it names, and fetch that.
#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "firmware/ftp-functions.h"
#include "fw-upgrade.h"
#include "app/data-file.h"
#include "kb.h"
#include "app/app-log.h"

namespace kx7::console {

namespace {

constexpr const char *SOURCE = "get_fw_hex_file_from_ftp";

bool offer_accepted(const ftp_hex_file_t &rec) {
  printf("The system has determined that software version %s  is available for download on the Orvane "
         "web site. Would you like to automatically download that file now? [Y/n]: ",
         rec.upgrade_version);
  fflush(stdout);
  const int answer = get_single_char('y');
  return answer != 'n' && answer != 'N';
}

}  // namespace

int get_fw_hex_file_from_ftp(_kx7info *info, char *path, size_t size) {
  if (check_firm_up_dir() != 0) return -1;
  char name[FTP_NAME_SIZE];
  ftp_download info_file;
  if (get_txt_file_from_ftp(info, name, sizeof name, &info_file) < 0 || wait_for_ftp_download(&info_file) != 0)
    return -1;
  if (!check_file_exist(firmware_file_path(name).c_str())) return -1;

  ftp_hex_file_t rec;
  parse_txt_file(name, &rec);
  if (!is_plain_file_name(rec.hex_file_name)) {
    write_kx7_app_log(SOURCE, "The firmware information file names no plain HEX file name; nothing fetched.");
    return -1;
  }
  if (!offer_accepted(rec)) return -1;

  ftp_expect expect;
  expect.size = rec.hex_file_size;
  expect.firmware = true;
  ftp_download hex;
  if (get_file_from_ftp(rec.hex_file_name, expect, &hex) < 0) return -1;
  const int kept = wait_for_ftp_download(&hex);
  if (hex.size >= 0) {
    printf("Loading Upgrade File %s  from Orvane web site...\n", rec.hex_file_name);
    if (rec.hex_file_size > 0)
      update_firmware_progress(rec.hex_file_size, static_cast<int>(std::clamp<int64_t>(hex.size, 0, INT32_MAX)));
  }
  fflush(stdout);
  if (kept != 0) return -1;
  snprintf(path, size, "%s", firmware_file_path(rec.hex_file_name).c_str());
  return 0;
}

}  // namespace kx7::console
