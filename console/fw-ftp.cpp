// The download offer of the firmware screen: fetch the information file for
// this unit, offer the HEX file it names, and fetch that.
#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "firmware/ftp-functions.h"
#include "fw-upgrade.h"
#include "kb.h"

namespace kx7::console {

namespace {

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
  ftp_hex_file_t rec;
  if (fetch_firmware_info(info, &rec, wait_for_ftp_download) != 0 || !offer_accepted(rec)) return -1;
  ftp_download hex;
  std::string local;
  const int kept = fetch_firmware_file(rec, &hex, wait_for_ftp_download, &local);
  if (hex.size >= 0) {
    printf("Loading Upgrade File %s  from Orvane web site...\n", rec.hex_file_name);
    if (rec.hex_file_size > 0)
      update_firmware_progress(rec.hex_file_size, static_cast<int>(std::clamp<int64_t>(hex.size, 0, INT32_MAX)));
  }
  fflush(stdout);
  if (kept != 0) return -1;
  snprintf(path, size, "%s", local.c_str());
  return 0;
}

}  // namespace kx7::console
