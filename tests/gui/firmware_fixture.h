// The window against kx7sim for the firmware flow: stand-ins for pkill and
// kx7mon first on PATH (they keep a record), the FTP server's address at a
// closed port unless a test serves files, a HEX file written by srec_cat,
// the unit's flash as kx7sim holds it, and a timer that acts while a flow
// runs, delivered by the window's own event processing as a click is.
#pragma once

#include <QProgressBar>

#include "firmware-page.h"
#include "gui_fixture.h"
#include "hex_files.h"
#include "loopback.h"
#include "monitor_stand_ins.h"
#include "text.h"

namespace kx7::test {

constexpr int FIRMWARE_PAGE = static_cast<int>(gui::page::firmware);
// The simulator's factory serial number, as the image carries it.
const std::vector<uint8_t> UNIT_SERIAL_BYTES = {0x00, 0xA7, 0xC3, 0x1E, 0x5B, 0x90, 0xD2, 0xF4};
constexpr size_t IMAGE_SERIAL_AT = 80;

class FirmwareTest : public GuiTest {
 protected:
  FirmwareTest() : monitor(home), ftp_host("KX7_FTP_HOST", closed_port.host().c_str()) {}

  KX7Main &start_window(int erase_wait_ms = 0) {
    KX7Main &w = start();
    w.setEraseWaitMs(erase_wait_ms);
    return w;
  }

  // A HEX file written by srec_cat in the home directory; its data.
  std::vector<uint8_t> make_hex(size_t length, uint32_t base, const std::string &name = "Mirvox7_U.hex") {
    std::vector<uint8_t> data = random_bytes(length, 11);
    hex_path = home.path() + "/" + name;
    write_text_file(hex_path, hex_text(data, base));
    return data;
  }
  std::string hex_text(const std::vector<uint8_t> &data, uint32_t base) {
    return srec_cat_hex(data, {base, 16, 4}, home.scratch());
  }
  // The image the unit must hold: the data with the unit's serial number
  // stamped in, erased bytes up to the padded length.
  static std::vector<uint8_t> expected_image(std::vector<uint8_t> data, size_t padded) {
    data.resize(padded, 0xFF);
    std::copy(UNIT_SERIAL_BYTES.begin(), UNIT_SERIAL_BYTES.end(), data.begin() + IMAGE_SERIAL_AT);
    return data;
  }
  std::string flash_status(const std::string &key) { return sim.flash_status()[key]; }
  // Commands other than buffer reads since mark: what changed the unit.
  std::vector<ReceivedBuffer> changes_since(size_t mark) {
    std::vector<ReceivedBuffer> out;
    for (const ReceivedBuffer &b : received_since(mark))
      if (b.cmd != CMD_READ_BUFFER) out.push_back(b);
    return out;
  }
  void choose_hex_file() { dialogs.files = {QString::fromStdString(hex_path)}; }
  gui::FirmwarePage *firmware_page() { return widget<gui::FirmwarePage>("WStackPage_6"); }

  MonitorStandIns monitor;
  LoopbackPort closed_port{LoopbackPort::Mode::closed};
  ScopedEnv ftp_host;
  std::string hex_path;
};

// Calls what every step_ms while it lives.
class During {
 public:
  explicit During(std::function<void()> what, int step_ms = 2) {
    QObject::connect(&timer_, &QTimer::timeout, std::move(what));
    timer_.start(step_ms);
  }
  void stop() { timer_.stop(); }

 private:
  QTimer timer_;
};

inline const QString NO_VALID_FIRMWARE = QStringLiteral(
    "\n\nThe KX7 unit has no valid firmware now. The firmware upgrade must be repeated before the system is powered "
    "down.");

}  // namespace kx7::test
