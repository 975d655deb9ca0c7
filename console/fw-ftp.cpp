// The download offer of the firmware screen: fetch the information file for
// this unit, offer the HEX file it names, and fetch that. When no file comes
// of it, the screen says why before it asks for a path.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "firmware/ftp-functions.h"
#include "fw-upgrade.h"
#include "kb.h"
#include "unit/unit-state.h"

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

// Why there is nothing to offer: no information file for this unit's
// type, or none fetched that names a file (the application log says why).
std::string info_failure(const _kx7info *info) {
  const unit_state s = decode_unit_state(info);
  if (info_file_name(s.array_type_code, s.variant) == nullptr)
    return "    No firmware download is offered for this unit's array type.\n";
  return "    No firmware file could be had from the server " + ftp_host_name() + " (see the application log).\n";
}

std::string download_failure(const ftp_hex_file_t &rec) {
  return "    The download of " + std::string(rec.hex_file_name) + " from " + ftp_host_name() +
         " failed (see the application log).\n";
}

// No file: keys typed so far are dropped, then the reason is said, so
// that the path typed once it shows is kept for the path prompt.
int no_file(const std::string &why) {
  clean_kb_buff();
  fputs(why.c_str(), stdout);
  fflush(stdout);
  return -1;
}

}  // namespace

int get_fw_hex_file_from_ftp(_kx7info *info, char *path, size_t size) {
  ftp_hex_file_t rec;
  if (fetch_firmware_info(info, &rec, wait_for_ftp_download) != 0) return no_file(info_failure(info));
  if (!offer_accepted(rec)) return no_file("");  // declined: not a failure
  ftp_download hex;
  std::string local;
  const int kept = fetch_firmware_file(rec, &hex, wait_for_ftp_download, &local);
  if (hex.size >= 0) {
    printf("Loading Upgrade File %s  from Orvane web site...\n", rec.hex_file_name);
    if (rec.hex_file_size > 0)
      update_firmware_progress(rec.hex_file_size, static_cast<int>(std::clamp<int64_t>(hex.size, 0, INT32_MAX)));
  }
  fflush(stdout);
  if (kept != 0) return no_file(download_failure(rec));
  snprintf(path, size, "%s", local.c_str());
  return 0;
}

}  // namespace kx7::console
