// The download offer of the firmware screen: fetch the information file for
// this unit, offer the HEX file it names, and fetch that.
#include <sys/stat.h>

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

// The size of a downloaded file, or -1.
long long local_size(const std::string &path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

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
  const pid_t info_pid = get_txt_file_from_ftp(info, name, sizeof name);
  if (info_pid < 0 || wait_for_ftp_download(info_pid, name) != 0) return -1;
  if (!check_file_exist(firmware_file_path(name).c_str())) return -1;

  ftp_hex_file_t rec;
  parse_txt_file(name, &rec);
  if (!is_plain_file_name(rec.hex_file_name)) {
    write_kx7_app_log(SOURCE, "The firmware information file names no plain HEX file name; nothing fetched.");
    return -1;
  }
  if (!offer_accepted(rec)) return -1;

  const pid_t hex_pid = get_file_from_ftp(rec.hex_file_name);
  if (hex_pid < 0 || wait_for_ftp_download(hex_pid, rec.hex_file_name) != 0) return -1;
  const std::string local = firmware_file_path(rec.hex_file_name);
  const long long got = local_size(local);
  printf("Loading Upgrade File %s  from Orvane web site...\n", rec.hex_file_name);
  if (rec.hex_file_size > 0) {
    update_firmware_progress(rec.hex_file_size, static_cast<int>(std::clamp<long long>(got, 0, INT32_MAX)));
    if (got < rec.hex_file_size) {
      char text[5000];
      snprintf(text, sizeof text, "Downloaded file %s is incomplete: %lld of %d bytes.", rec.hex_file_name, got,
               rec.hex_file_size);
      write_kx7_app_log(SOURCE, text);
      fflush(stdout);
      return -1;
    }
  }
  fflush(stdout);
  snprintf(path, size, "%s", local.c_str());
  return 0;
}

}  // namespace kx7::console
