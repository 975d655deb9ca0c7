// The firmware upgrade's download offer: the core fetches the information
// file and the HEX file it names, by its rules for a download that may be
// kept; the window asks, and waits for each download's child in a local
// event loop, so it keeps answering and Stop can end the download.
#include <sys/stat.h>

#include <QFile>

#include "event-wait.h"
#include "firmware-flow.h"
#include "firmware-page.h"

namespace kx7::gui {

namespace {
constexpr int DOWNLOAD_POLL_MS = 50;
}

int FirmwareFlow::getFWHexFileFromFTP(QString *path) {
  ftp_hex_file_t rec;
  const ftp_waiter wait = [this](ftp_download *d) { return waitForDownload(d); };
  if (fetch_firmware_info(host_.record(), &rec, wait) != 0 || cancelled()) return -1;
  const Button answer =
      host_.ask({QMessageBox::Question, QStringLiteral("Download New Firmware"),
           QStringLiteral("The system has determined that software version ") +
               QString::fromLatin1(rec.upgrade_version) +
               QStringLiteral(" is available for download on the Orvane web site. Would you like to automatically "
                              "download that file now?"),
           QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, QMessageBox::No});
  if (answer != QMessageBox::Yes) return -1;
  page_->showMessage(QStringLiteral("Loading Upgrade File ") + QFile::decodeName(rec.hex_file_name) +
                              QStringLiteral(" from Orvane web site..."));
  // The bar follows the file as it arrives, against the size announced.
  const ftp_waiter wait_showing = [this, &rec](ftp_download *d) {
    return waitForDownload(d, [this, &rec, d] {
      struct stat st {};
      if (rec.hex_file_size > 0 && stat(d->temp_path.c_str(), &st) == 0)
        page_->updateFirmwareUpdateScreen(rec.hex_file_size, st.st_size);
    });
  };
  ftp_download hex;
  std::string local;
  if (fetch_firmware_file(rec, &hex, wait_showing, &local) != 0) return -1;
  *path = QFile::decodeName(local.c_str());
  return 0;
}

int FirmwareFlow::waitForDownload(ftp_download *download, const std::function<void()> &tick) {
  int status = 0;
  const child_wait end = wait_child_in_event_loop(download->pid, FTP_WAIT_LIMIT_MS, DOWNLOAD_POLL_MS,
                                                  [this, &tick] {
                                                    if (tick) tick();
                                                    return cancelled();
                                                  },
                                                  &status);
  return ftp_download_ended(download, end, status);
}

}  // namespace kx7::gui
