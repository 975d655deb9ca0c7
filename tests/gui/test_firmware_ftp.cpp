// The firmware page's download offer against a real FTP server on loopback
// (pyftpdlib) through the real ftp client: the offer, the download and the
// upgrade from it; every refused download falls back to the file dialog
// without leaving a file; Exit during a download is refused while the flow
// goes on, and Stop ends the download.
#include <QElapsedTimer>
#include <filesystem>

#include "firmware_fixture.h"
#include "ftp_server.h"
#include "stand_ins.h"

namespace kx7::test {
namespace {

constexpr const char *HEX_NAME = "Mirvox0200_U.hex";
const QString OFFER = QStringLiteral(
    "The system has determined that software version 2.00.1 is available for download on the Orvane web site. "
    "Would you like to automatically download that file now?");

std::string info_text(const std::string &name, long size) {
  return "Mirvox KX7 firmware\r\nHexFileName\r\n" + name + "\r\nUpgradeVersion\r\n2.00.1\r\nHexFileDate\r\n"
         "03/14/2006\r\nHexFileSize\r\n" + std::to_string(size) + "\r\n";
}

class FirmwareFtp : public FirmwareTest {
 protected:
  FirmwareFtp() : server(home.scratch()) {
    data = random_bytes(3000, 5);
    hex = hex_text(data, 0);
  }
  // The information file naming name at size, and the HEX file under name.
  void serve(const std::string &name, long size) {
    server.put("MirvoxTxt.txt", info_text(name, size));
    server.put(name, hex);
  }
  std::vector<std::string> firmware_dir() {
    std::vector<std::string> names;
    for (const auto &e : std::filesystem::directory_iterator(home.data_dir() + "/firmware"))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  FtpServer server;
  std::vector<uint8_t> data;
  std::string hex;
};

TEST_F(FirmwareFtp, TheOfferDownloadsTheCurrentFirmwareAndUpgradesFromIt) {
  serve(HEX_NAME, static_cast<long>(hex.size()));
  KX7Main &w = start_window();
  dialogs.answers = {press(QMessageBox::Yes), press(QMessageBox::Ok)};
  w.toolsUpgrade_FirmwareAction->trigger();
  ASSERT_EQ(dialogs.shown.size(), 3u);
  EXPECT_EQ(dialogs.shown[0].caption, "Download New Firmware");
  EXPECT_EQ(dialogs.shown[0].text, OFFER);
  EXPECT_EQ(dialogs.shown[0].default_button, QMessageBox::Yes);
  EXPECT_EQ(dialogs.shown[0].escape_button, QMessageBox::No);
  const std::string local = home.data_dir() + "/firmware/" + HEX_NAME;
  EXPECT_EQ(dialogs.shown[1].text.toStdString(), "Are you sure you want to upgrade the firmware from " + local + "?");
  EXPECT_TRUE(dialogs.shown[2].text.startsWith("Flash Upgrade Was Successful."));
  EXPECT_TRUE(dialogs.file_dialogs.empty());
  EXPECT_EQ(read_text_file(local), hex);
  EXPECT_EQ(firmware_dir(), (std::vector<std::string>{HEX_NAME, "MirvoxTxt.txt"})) << "no temporary file left";
  EXPECT_EQ(sim.flash_bytes(0, 3072), expected_image(data, 3072));
  EXPECT_EQ(server.events(), "connect\nRETR MirvoxTxt.txt\nconnect\nRETR " + std::string(HEX_NAME) + "\n");
}

TEST_F(FirmwareFtp, DecliningTheOfferOpensTheFileDialog) {
  serve(HEX_NAME, static_cast<long>(hex.size()));
  KX7Main &w = start_window();
  dialogs.answers = {escape()};
  w.toolsUpgrade_FirmwareAction->trigger();
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.file_dialogs.size(), 1u);
  EXPECT_EQ(server.events(), "connect\nRETR MirvoxTxt.txt\n");
  EXPECT_EQ(firmware_dir(), std::vector<std::string>{"MirvoxTxt.txt"});
}

// A download the core's rules refuse is never offered or flashed: the file
// dialog follows, and the firmware directory holds no part of it.
struct RefusedCase {
  const char *name;
  const char *served_as;  // the name the information file gives
  long size_delta;        // against the HEX file's real size
  const char *misbehaviour;  // "" or how the server breaks off the transfer
  bool offered;           // the offer is still made (the refusal comes after it)
};

class FirmwareFtpRefused : public FirmwareFtp, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(FirmwareFtpRefused, FallsBackToTheFileDialog) {
  const RefusedCase c = GetParam();
  serve(c.served_as, static_cast<long>(hex.size()) + c.size_delta);
  if (*c.misbehaviour != '\0') server.misbehave(c.served_as, c.misbehaviour, 1000);
  KX7Main &w = start_window();
  if (c.offered) dialogs.answers = {press(QMessageBox::Yes)};
  const size_t mark = received_count();
  w.toolsUpgrade_FirmwareAction->trigger();
  EXPECT_EQ(dialogs.shown.size(), c.offered ? 1u : 0u);
  EXPECT_EQ(dialogs.file_dialogs.size(), 1u);
  EXPECT_EQ(firmware_dir(), std::vector<std::string>{"MirvoxTxt.txt"});
  EXPECT_TRUE(changes_since(mark).empty());
  EXPECT_EQ(monitor.recorded(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FirmwareFtpRefused,
    ::testing::Values(RefusedCase{"ShorterThanAnnounced", HEX_NAME, 10, "", true},
                      RefusedCase{"LongerThanAnnounced", HEX_NAME, -10, "", true},
                      RefusedCase{"AbortedTransfer", HEX_NAME, 0, "abort", true},
                      RefusedCase{"NameThatIsAPath", "../Mirvox0200_U.hex", 0, "", false}),
    [](const ::testing::TestParamInfo<RefusedCase> &info) { return std::string(info.param.name); });

// A client that ends with a non-zero status has failed, even when it wrote
// the whole file and printed a complete transfer.
TEST_F(FirmwareFtp, AClientEndingWithAnErrorStatusHasFailed) {
  serve(HEX_NAME, static_cast<long>(hex.size()));
  const std::string info = info_text(HEX_NAME, static_cast<long>(hex.size()));
  write_text_file(home.scratch() + "/info.txt", info);
  StandIns client(home.scratch() + "/ftp-bin");
  client.add("ftp", "for last; do :; done\ncp '" + home.scratch() + "/info.txt' \"$last\"\n"
                    "echo '150 Opening BINARY mode data connection'\necho '226 Transfer complete.'\nexit 1\n");
  KX7Main &w = start_window();
  w.toolsUpgrade_FirmwareAction->trigger();
  EXPECT_TRUE(dialogs.shown.empty()) << "nothing offered";
  EXPECT_EQ(dialogs.file_dialogs.size(), 1u);
  EXPECT_TRUE(firmware_dir().empty());
}

// Exit and the close button during the download are refused; the download
// ends (the client gives up on the stalled transfer), and the flow goes on
// to the file dialog and the upgrade.
TEST_F(FirmwareFtp, ExitDuringTheDownloadIsRefusedAndTheFlowGoesOn) {
  ScopedEnv stall("KX7_FTP_STALL_SECONDS", "2");
  serve(HEX_NAME, static_cast<long>(hex.size()));
  server.misbehave(HEX_NAME, "stall", 1000);
  make_hex(1500, 0);
  KX7Main &w = start_window();
  w.show();
  choose_hex_file();
  // The offer, the two boxes that refuse to end, the confirmation.
  dialogs.answers = {press(QMessageBox::Yes), press(QMessageBox::Ok), press(QMessageBox::Ok), press(QMessageBox::Ok)};
  bool tried = false;
  During leave([&] {
    if (tried || !firmware_page()->txtLblFirmUpMsg->text().startsWith("Loading Upgrade File ")) return;
    tried = true;
    w.fileExitAction->trigger();
    w.close();
  }, 50);
  QTimer::singleShot(0, &w, [&] {
    w.toolsUpgrade_FirmwareAction->trigger();
    QCoreApplication::exit(7);
  });
  EXPECT_EQ(QApplication::exec(), 7) << "the flow ended the loop, not an exit";
  ASSERT_TRUE(tried);
  ASSERT_EQ(dialogs.shown.size(), 5u);
  EXPECT_EQ(dialogs.shown[0].text, OFFER);
  for (int i : {1, 2}) EXPECT_TRUE(dialogs.shown[i].text.startsWith("A firmware upgrade is in progress.")) << i;
  EXPECT_EQ(dialogs.file_dialogs.size(), 1u) << "the stalled download was refused";
  EXPECT_TRUE(dialogs.shown[4].text.startsWith("Flash Upgrade Was Successful."));
  EXPECT_EQ(firmware_dir(), std::vector<std::string>{"MirvoxTxt.txt"});
  EXPECT_TRUE(w.isVisible());
}

// Stop during the download, answered Yes: the download ends at once, its
// file goes, and nothing reaches the unit.
TEST_F(FirmwareFtp, StopDuringTheDownloadCancelsIt) {
  serve(HEX_NAME, static_cast<long>(hex.size()));
  server.misbehave(HEX_NAME, "stall", 1000);
  KX7Main &w = start_window();
  dialogs.answers = {press(QMessageBox::Yes), press(QMessageBox::Yes)};
  bool pressed = false;
  During stop([&] {
    if (pressed || !firmware_page()->txtLblFirmUpMsg->text().startsWith("Loading Upgrade File ")) return;
    pressed = true;
    click("StopButton");
  }, 300);
  const size_t mark = received_count();
  QElapsedTimer clock;
  clock.start();
  w.toolsUpgrade_FirmwareAction->trigger();
  EXPECT_LT(clock.elapsed(), 20000) << "not the client's own time-out";
  ASSERT_TRUE(pressed);
  ASSERT_EQ(dialogs.shown.size(), 3u);
  EXPECT_EQ(dialogs.shown[1].text, "Are you sure you want to cancel the firmware upgrade?");
  EXPECT_EQ(dialogs.shown[2].text, "Flash Upgrade Cancelled by user.");
  EXPECT_TRUE(dialogs.file_dialogs.empty());
  EXPECT_TRUE(changes_since(mark).empty());
  EXPECT_EQ(monitor.recorded(), "");
  EXPECT_EQ(firmware_dir(), std::vector<std::string>{"MirvoxTxt.txt"});
}

}  // namespace
}  // namespace kx7::test
