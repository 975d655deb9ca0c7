// The firmware page against kx7sim: the flow from Tools > Upgrade Firmware
// to its last box, with a file chosen in the file dialog (the download
// offer fails: no server answers), each way it can end, and what the
// window does meanwhile.
#include <sys/file.h>

#include <QAccessible>
#include <QAccessibleInterface>
#include <QCloseEvent>
#include <QFile>
#include <QMenu>
#include <set>

#include "app/paths.h"
#include "base/unique-fd.h"
#include "firmware_fixture.h"

namespace kx7::test {
namespace {

// Caption of the confirmation box and the final result box; boxes raised by refusals from the unit
// carry a different caption, so those cases spell their own.
const QString CAPTION = QStringLiteral("Firmware Upgrade");

// Firmware adds nothing to FirmwareTest; it only gives these TEST_F cases their own suite name.
class Firmware : public FirmwareTest {};

TEST_F(Firmware, UpgradesFromTheChosenFileWhileThePageFollowsIt) {
  // make_hex returns the data bytes it wrote at base 0x4000; the flash is later compared from that
  // address over 3072 bytes through expected_image.
  const auto data = make_hex(3000, 0x4000);
  KX7Main &w = start_window();
  choose_hex_file();
  dialogs.answers = {press(QMessageBox::Ok)};
  std::set<int> states, pages;
  std::set<QString> messages;
  int highest = -1;
  bool times_shown = false;
  // An interval of 0 samples the page on every turn of the local event loop the flow runs. Sets
  // collapse repeated samples, so only which states, pages and messages were seen is kept, not how
  // often.
  During watch([&] {
    states.insert(w.firmwareUpgradeState());
    pages.insert(page());
    messages.insert(firmware_page()->txtLblFirmUpMsg->text());
    highest = std::max(highest, firmware_page()->progressBarFirmUpgr->value());
    times_shown |= firmware_page()->txtLblFirmUpTime->text().startsWith("Time elapsed: 0:0");
  }, 0);
  // The mark is taken just before the trigger, so changes_since(mark) holds only what this upgrade
  // sent to the unit.
  const size_t mark = received_count();
  // The trigger returns only when the whole flow has ended and its last box is answered, so every
  // check below sees the finished state.
  w.toolsUpgrade_FirmwareAction->trigger();
  // Stopped before the checks so that samples taken after the end cannot add the main page or
  // state 0 to the sets.
  watch.stop();

  // This fixture runs no FTP server, so the download offer fails silently and the file dialog
  // follows, answered with the file from choose_hex_file.
  ASSERT_EQ(dialogs.file_dialogs.size(), 1u) << "the offer failed: the file dialog instead";
  EXPECT_EQ(dialogs.file_dialogs[0].caption, "Open");
  EXPECT_EQ(dialogs.file_dialogs[0].dir.toStdString(), home.path());
  EXPECT_EQ(dialogs.file_dialogs[0].filter, " (Mirvox*_U.hex);;All files (*)");
  ASSERT_EQ(dialogs.shown.size(), 2u);
  EXPECT_EQ(dialogs.shown[0].caption, CAPTION);
  EXPECT_EQ(dialogs.shown[0].text.toStdString(),
            "Are you sure you want to upgrade the firmware from " + hex_path + "?");
  // Cancel is the default, so Enter alone does not start an upgrade.
  EXPECT_EQ(dialogs.shown[0].default_button, QMessageBox::Cancel);
  EXPECT_EQ(dialogs.shown[1].caption, CAPTION);
  EXPECT_EQ(dialogs.shown[1].text, "Flash Upgrade Was Successful. You must power down your system and start up "
                                   "again for the change to take effect.");

  // The image at its addresses, the unit's serial number in it, validated.
  EXPECT_EQ(sim.flash_bytes(0x4000, 3072), expected_image(data, 3072));
  EXPECT_EQ(flash_status("valid"), "1");
  const auto changes = changes_since(mark);
  ASSERT_FALSE(changes.empty());
  // The first change must be the erase and the last the validation, with nothing sent after it.
  EXPECT_EQ(changes.front().cmd, CMD_RESET_POINTERS);
  EXPECT_EQ(changes.back().cmd, CMD_SET_POINTERS);
  // 1 + 6 + 6 + 1 = 14: one erase, six blocks written, the same six read back, and one validation
  // for the 3072-byte image.
  EXPECT_EQ(changes.size(), 1u + 6 + 6 + 1) << "erase, six blocks written and read back, validate";

  // The monitor is killed before the upgrade and started again after it; the start-up record is
  // left out of this comparison.
  EXPECT_EQ(monitor.recorded_after_start(), "pkill -9 kx7mon\nstart\n");
  const std::string log = home.app_log();
  EXPECT_NE(log.find("Firmware Upgrade: Firmware Upgrade started from file " + hex_path), std::string::npos);
  EXPECT_NE(log.find("Firmware Upgrade: Firmware Update Completed Successfully.\n"), std::string::npos);

  EXPECT_EQ(pages, (std::set<int>{FIRMWARE_PAGE}));
  EXPECT_EQ(states, (std::set<int>{1, 2, 3, 4}));
  // A set holds each message at most once, so a count of 1 only proves that the message was seen
  // at some point.
  for (const char *m : {"Erasing Flash Memory. Please Wait...", "Programming...", "Verifying..."})
    EXPECT_EQ(messages.count(QString::fromLatin1(m)), 1u) << m;
  EXPECT_EQ(messages.count(QString::fromStdString("Processing File: " + hex_path)), 1u);
  EXPECT_GT(highest, 50);
  // Together with the check above, the bar reached past half but never 100 while sampled, because
  // it is set before each block is sent.
  EXPECT_LT(highest, 100) << "the bar shows what was done before each block";
  EXPECT_TRUE(times_shown);
  // After the end, the window is back on the main page at state 0, with the LED timer running and
  // the Tools menu enabled again.
  EXPECT_EQ(page(), 0);
  EXPECT_EQ(w.firmwareUpgradeState(), 0);
  EXPECT_TRUE(w.ledTimer()->isActive());
  EXPECT_TRUE(w.toolsMenu->menuAction()->isEnabled());
}

// The dialog offers the product's HEX files, and all files; a product
// without firmware of its own offers all files alone (and fetches no
// information file). Cancelling it ends the flow without a question.
struct PatternCase {
  // Both values are written into the simulator's fields before each trigger; filter is the exact
  // string the file dialog must receive.
  int array_type, variant;
  const char *filter;
};

TEST_F(Firmware, FileDialogOffersTheProductsFilesAndCancelEndsTheFlow) {
  // Product type 12 has no file pattern of its own, so only "All files" is offered.
  const PatternCase cases[] = {{10, 1, " (Mirvox*_U.hex);;All files (*)"},
                               {10, 15, " (Bayvok*_U.hex);;All files (*)"},
                               {11, 0, " (Kopvane*_U.hex);;All files (*)"},
                               {14, 0, " (Replun*_U.hex);;All files (*)"},
                               {12, 0, "All files (*)"}};
  KX7Main &w = start_window();
  // One window serves every case. Each pass clears the recorded file dialogs and takes a new mark;
  // choose_hex_file is never called, so the dialog returns no file and the flow ends without a
  // question.
  for (const PatternCase &c : cases) {
    SCOPED_TRACE(c.filter);
    sim.ctl("field array_type " + std::to_string(c.array_type));
    sim.ctl("field variant " + std::to_string(c.variant));
    dialogs.file_dialogs.clear();
    const size_t mark = received_count();
    w.toolsUpgrade_FirmwareAction->trigger();
    ASSERT_EQ(dialogs.file_dialogs.size(), 1u);
    EXPECT_EQ(dialogs.file_dialogs[0].filter, c.filter);
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_TRUE(changes_since(mark).empty());
    EXPECT_EQ(page(), 0);
    EXPECT_EQ(w.firmwareUpgradeState(), 0);
  }
  // The monitor was never touched in any of the five cases.
  EXPECT_EQ(monitor.recorded(), "");
}

TEST_F(Firmware, CancelAtTheConfirmationSendsNothing) {
  make_hex(600, 0);
  KX7Main &w = start_window();
  choose_hex_file();
  // Cancel is the only answer given, so the confirmation is the only box, and nothing is sent to
  // the unit or the monitor.
  dialogs.answers = {press(QMessageBox::Cancel)};
  const size_t mark = received_count();
  w.toolsUpgrade_FirmwareAction->trigger();
  EXPECT_EQ(dialogs.shown.size(), 1u);
  EXPECT_TRUE(changes_since(mark).empty());
  EXPECT_EQ(monitor.recorded(), "");
  EXPECT_EQ(page(), 0);
}

struct RefusalCase {
  const char *name;
  // Sent to the simulator after start_window, so the window's start-up reads are not affected by
  // it.
  const char *setup;  // a kx7sim request
  const char *caption;
  const char *text;
};

class FirmwareRefused : public FirmwareTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(FirmwareRefused, SaysWhyAndSendsNothing) {
  const RefusalCase c = GetParam();
  KX7Main &w = start_window();
  sim.ctl(c.setup);
  const size_t mark = received_count();
  w.toolsUpgrade_FirmwareAction->trigger();
  // The refusal comes before the file dialog, so no dialog is recorded and it is the only box
  // shown.
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].caption, c.caption);
  EXPECT_EQ(dialogs.shown[0].text, c.text);
  EXPECT_TRUE(dialogs.file_dialogs.empty());
  EXPECT_TRUE(changes_since(mark).empty());
  EXPECT_EQ(page(), 0);
  EXPECT_EQ(w.firmwareUpgradeState(), 0);
}

// UnitUnreadable's box comes from the unit-access path, so its caption differs from CAPTION.
INSTANTIATE_TEST_SUITE_P(
    Cases, FirmwareRefused,
    ::testing::Values(RefusalCase{"CopyRunning", "copy start", "Firmware Upgrade",
                                  "You must stop background copy operation before performing Firmware Upgrade."},
                      RefusalCase{"UnitUnreadable", "fault refuse 5 1 only 4 0", "KX7-R1 SATA   ",
                                  "Unable to access KX7 unit."}),
    [](const ::testing::TestParamInfo<RefusalCase> &info) { return std::string(info.param.name); });

// Stop asks; Yes ends the upgrade at its next block, No goes on. Past the
// erase the unit is left without valid firmware, which the end says.
struct CancelCase {
  const char *name;
  // Compared with firmwareUpgradeState(); the instances use FW_PROGRAMMING or FW_VERIFYING.
  int state;  // the phase in which Stop is pressed
  bool by_keyboard;
  gui::Button answer;
};

class FirmwareCancel : public FirmwareTest, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(FirmwareCancel, StopAsksAndYesEndsTheUpgrade) {
  const CancelCase c = GetParam();
  // 100000 bytes give many blocks, so the callback gets turns between them and Stop lands with
  // blocks still to go.
  make_hex(100000, 0);  // enough blocks for the window's turns between them
  KX7Main &w = start_window();
  w.show();
  choose_hex_file();
  // Ok answers the confirmation; c.answer answers the cancel question that Stop raises.
  dialogs.answers = {press(QMessageBox::Ok), press(c.answer)};
  bool pressed = false;
  During stop_when_there([&] {
    // Waits for the wanted phase with the bar at 20 or more, so the press falls inside that phase
    // and not at its very start.
    if (pressed || w.firmwareUpgradeState() != c.state || firmware_page()->progressBarFirmUpgr->value() < 20) return;
    pressed = true;
    // The keyboard path sends Return to the Stop widget, a QListWidget, instead of clicking it.
    if (c.by_keyboard)
      QTest::keyClick(widget<QListWidget>("StopButton"), Qt::Key_Return);
    else
      click("StopButton");
  });
  const size_t mark = received_count();
  w.toolsUpgrade_FirmwareAction->trigger();
  ASSERT_TRUE(pressed);
  ASSERT_EQ(dialogs.shown.size(), 3u);
  EXPECT_EQ(dialogs.shown[1].caption, CAPTION);
  EXPECT_EQ(dialogs.shown[1].text, "Are you sure you want to cancel the firmware upgrade?");
  EXPECT_EQ(dialogs.shown[1].default_button, QMessageBox::No);
  bool validated = false;
  // A SET_POINTERS buffer with sub 1 counts as the validation, the same step that closes a
  // successful upgrade.
  for (const ReceivedBuffer &b : changes_since(mark)) validated |= b.cmd == CMD_SET_POINTERS && b.sub == 1;
  // Yes: the upgrade ends without validating, the flash is left invalid and both lines are logged.
  // No: the upgrade runs on to success.
  if (c.answer == QMessageBox::Yes) {
    EXPECT_EQ(dialogs.shown[2].text, "Flash Upgrade Cancelled by user." + NO_VALID_FIRMWARE);
    EXPECT_FALSE(validated);
    EXPECT_EQ(flash_status("valid"), "0");
    const std::string log = home.app_log();
    EXPECT_NE(log.find("Firmware Upgrade: Flash Upgrade Cancelled by user.\n"), std::string::npos);
    EXPECT_NE(log.find("Firmware Upgrade: The KX7 unit has no valid firmware now."), std::string::npos);
  } else {
    EXPECT_TRUE(dialogs.shown[2].text.startsWith("Flash Upgrade Was Successful."));
    EXPECT_TRUE(validated);
  }
  // The monitor is stopped and restarted whichever answer was given.
  EXPECT_EQ(monitor.recorded_after_start(), "pkill -9 kx7mon\nstart\n");
  EXPECT_EQ(w.firmwareUpgradeState(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FirmwareCancel,
    ::testing::Values(CancelCase{"ProgrammingYes", gui::FW_PROGRAMMING, false, QMessageBox::Yes},
                      CancelCase{"VerifyingYesFromTheKeyboard", gui::FW_VERIFYING, true, QMessageBox::Yes},
                      CancelCase{"ProgrammingNoGoesOn", gui::FW_PROGRAMMING, true, QMessageBox::No}),
    [](const ::testing::TestParamInfo<CancelCase> &info) { return std::string(info.param.name); });

// Stop while the file is still being read: Yes ends the upgrade before
// anything reaches the unit, which keeps its firmware.
TEST_F(Firmware, StopWhileTheFileIsReadKeepsTheFirmware) {
  make_hex(3000, 0);
  KX7Main &w = start_window();
  w.show();
  choose_hex_file();
  dialogs.answers = {press(QMessageBox::Ok), press(QMessageBox::Yes)};
  bool pressed = false;
  During stop_when_reading([&] {
    // "Processing File: " is shown while the file is read, before the erase, so a Stop here
    // precedes any change to the unit.
    if (pressed || !firmware_page()->txtLblFirmUpMsg->text().startsWith("Processing File: ")) return;
    pressed = true;
    click("StopButton");
  }, 0);
  const size_t mark = received_count();
  w.toolsUpgrade_FirmwareAction->trigger();
  ASSERT_TRUE(pressed);
  EXPECT_TRUE(changes_since(mark).empty()) << "no erase, no block";
  ASSERT_EQ(dialogs.shown.size(), 3u);
  EXPECT_EQ(dialogs.shown[1].text, "Are you sure you want to cancel the firmware upgrade?");
  EXPECT_EQ(dialogs.shown[2].text, "Flash Upgrade Cancelled by user.");
  // Since nothing was erased, the flash stays valid and the end box omits NO_VALID_FIRMWARE.
  EXPECT_EQ(flash_status("valid"), "1");
  EXPECT_EQ(home.app_log().find("no valid firmware"), std::string::npos);
  EXPECT_EQ(w.firmwareUpgradeState(), 0);
}

// Each step the unit refuses: its box, then how the upgrade ended.
struct FaultCase {
  const char *name;
  // A simulator request sent after the file is chosen and just before the trigger.
  const char *fault;
  // The image base for make_hex. For ReadRefused, 0x2000 = 8192 matches the address in its text.
  uint32_t base;
  QMessageBox::Icon icon;
  const char *caption, *text;
  // True for the cases whose fault comes after the erase: programming, read-back, data mismatch
  // and validation.
  bool erased;  // the unit was left without valid firmware
};

class FirmwareFault : public FirmwareTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(FirmwareFault, ShowsTheStepThatFailedAndTheEnd) {
  const FaultCase c = GetParam();
  make_hex(1500, c.base);
  KX7Main &w = start_window();
  choose_hex_file();
  dialogs.answers = {press(QMessageBox::Ok)};
  sim.ctl(c.fault);
  w.toolsUpgrade_FirmwareAction->trigger();
  // Three boxes: the confirmation, the failed step's own box, then the end.
  ASSERT_EQ(dialogs.shown.size(), 3u);
  EXPECT_EQ(dialogs.shown[1].icon, c.icon);
  EXPECT_EQ(dialogs.shown[1].caption, c.caption);
  EXPECT_EQ(dialogs.shown[1].text, c.text);
  EXPECT_EQ(dialogs.shown[2].caption, CAPTION);
  EXPECT_EQ(dialogs.shown[2].text, QStringLiteral("Flash Upgrade Was NOT Successful.") +
                                       (c.erased ? NO_VALID_FIRMWARE : QString()));
  EXPECT_EQ(flash_status("valid"), c.erased ? "0" : "1");
  const std::string log = home.app_log();
  // The log has the step's text without a closing full stop where the box has one.
  std::string logged = std::string("Firmware Upgrade: ") + c.text;
  // For example, "Unable to access unit." is looked up as "Firmware Upgrade: Unable to access
  // unit", while "Error programming flash" has no full stop and stays unchanged.
  if (logged.back() == '.') logged.pop_back();
  EXPECT_NE(log.find(logged), std::string::npos);
  EXPECT_NE(log.find("Firmware Upgrade: Flash Upgrade Was NOT Successful.\n"), std::string::npos);
  // The log mentions the lost firmware exactly when the case says the unit was erased.
  EXPECT_EQ(log.find("no valid firmware") != std::string::npos, c.erased);
  EXPECT_EQ(monitor.recorded_after_start(), "pkill -9 kx7mon\nstart\n");
  EXPECT_EQ(page(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FirmwareFault,
    ::testing::Values(
        FaultCase{"HighWindowRefused", "fault refuse 5 1 only 1 8", 0x1000000, QMessageBox::Warning, "KX7-R1 SATA   ",
                  "Unable to access unit.", false},
        FaultCase{"EraseRefused", "fault refuse 5 1 only 2 1", 0, QMessageBox::Warning, "Firmware Upgrade",
                  "Unable to send unvalidate command.", false},
        FaultCase{"ProgramRefused", "fault flash-refuse 1024", 0, QMessageBox::Critical, "Firmware Upgrade",
                  "Error programming flash", true},
        FaultCase{"ReadRefused", "fault refuse 5 1 only 12 0", 0x2000, QMessageBox::Critical, "Firmware Upgrade",
                  "Error reading from flash at adress 8192", true},
        FaultCase{"DataDiffer", "fault flash-mismatch 600", 0, QMessageBox::Warning, "Firmware Upgrade",
                  "Error verifying data.", true},
        FaultCase{"ValidateRefused", "fault refuse 5 1 only 1 1", 0, QMessageBox::Critical, "Firmware Upgrade",
                  "Unable to Validate Firmware Upgrade.", true}),
    [](const ::testing::TestParamInfo<FaultCase> &info) { return std::string(info.param.name); });

TEST_F(Firmware, AFileTheReaderRefusesSendsNothing) {
  // The name fits the Mirvox*_U.hex pattern, so only the file's content leads to the refusal.
  hex_path = home.path() + "/Mirvox7_U.hex";
  write_text_file(hex_path, ":0400000001020304F1\n");
  KX7Main &w = start_window();
  choose_hex_file();
  dialogs.answers = {press(QMessageBox::Ok)};
  const size_t mark = received_count();
  w.toolsUpgrade_FirmwareAction->trigger();
  // The reader's refusal is the middle box; the end box lacks NO_VALID_FIRMWARE because nothing
  // reached the unit.
  ASSERT_EQ(dialogs.shown.size(), 3u);
  EXPECT_EQ(dialogs.shown[1].caption, CAPTION);
  EXPECT_EQ(dialogs.shown[2].text, "Flash Upgrade Was NOT Successful.");
  EXPECT_TRUE(changes_since(mark).empty());
}

// Another program upgrades this unit: refused at once, the monitor untouched.
TEST_F(Firmware, AnUpgradeOfTheSameUnitElsewhereIsRefused) {
  make_hex(600, 0);
  // The lock file for this unit's identifier, which the window uses to exclude a second upgrade of
  // the same unit.
  const std::string lock = upgrade_lock_path("00A7C31E5B90D2F4");
  unique_fd held(open(lock.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600));
  ASSERT_TRUE(held.valid());
  // LOCK_NB makes the test fail at once, instead of hanging, if the lock were already taken.
  ASSERT_EQ(flock(held.get(), LOCK_EX | LOCK_NB), 0);
  KX7Main &w = start_window();
  choose_hex_file();
  dialogs.answers = {press(QMessageBox::Ok)};
  const size_t mark = received_count();
  w.toolsUpgrade_FirmwareAction->trigger();
  // The confirmation, then the refusal; the monitor was never stopped, so the lock is checked
  // before it is.
  ASSERT_EQ(dialogs.shown.size(), 2u);
  EXPECT_EQ(dialogs.shown[1].text, "Another firmware upgrade of this KX7 unit is running; this one was not started.");
  EXPECT_TRUE(changes_since(mark).empty());
  EXPECT_EQ(monitor.recorded(), "");
}

// Exit and the window's close button are refused while the upgrade runs;
// the upgrade goes on to its end.
TEST_F(Firmware, NoExitWhileTheUpgradeRuns) {
  make_hex(100000, 0);
  KX7Main &w = start_window();
  w.show();
  choose_hex_file();
  dialogs.answers = {press(QMessageBox::Ok)};
  int tries = 0;
  // The first try goes through the Exit action; the second sends a QCloseEvent straight to the
  // window and checks that it was ignored.
  During leave([&] {
    const int state = w.firmwareUpgradeState();
    if (tries >= 2 || (state != gui::FW_PROGRAMMING && state != gui::FW_VERIFYING)) return;
    ++tries;
    if (tries == 1) {
      w.fileExitAction->trigger();
    } else {
      QCloseEvent close;
      QApplication::sendEvent(&w, &close);
      EXPECT_FALSE(close.isAccepted());
    }
  });
  // Run from a queued single-shot so the flow runs inside QApplication::exec; exit(7) after the
  // trigger returns tells a flow that ended apart from an Exit, which would end the loop with
  // another code.
  QTimer::singleShot(0, &w, [&] {
    w.toolsUpgrade_FirmwareAction->trigger();
    QCoreApplication::exit(7);
  });
  EXPECT_EQ(QApplication::exec(), 7) << "the flow ended the loop, not an exit";
  ASSERT_EQ(tries, 2);
  // The confirmation, one refusal per try, then the end box.
  ASSERT_EQ(dialogs.shown.size(), 4u);
  for (int i : {1, 2}) {
    EXPECT_EQ(dialogs.shown[i].caption, "KX7-R1 SATA   ");
    EXPECT_EQ(dialogs.shown[i].text, "A firmware upgrade is in progress.\nYou must first cancel or finish\n"
                                     "the firmware upgrade before closing this program.");
  }
  EXPECT_TRUE(dialogs.shown[3].text.startsWith("Flash Upgrade Was Successful."));
  EXPECT_TRUE(w.isVisible());
}

// While the unit erases the window answers: timers and clicks are served
// in a local event loop, and a cancel confirmed then is kept for the first
// block.
TEST_F(Firmware, TheEraseWaitKeepsTheWindowAnsweringAndKeepsAStop) {
  make_hex(5000, 0);
  KX7Main &w = start_window(600);
  choose_hex_file();
  dialogs.answers = {press(QMessageBox::Ok), press(QMessageBox::Yes)};
  int ticks_while_erasing = 0;
  QElapsedTimer erase;
  During watch([&] {
    if (firmware_page()->txtLblFirmUpMsg->text() != "Erasing Flash Memory. Please Wait...") return;
    // The erase timer starts on the first sample in the erase phase; the fifth sample presses
    // Stop, which the Yes in answers confirms.
    if (ticks_while_erasing++ == 0) erase.start();
    if (ticks_while_erasing == 5) w.StopButton_clicked();
  }, 20);
  const size_t mark = received_count();
  w.toolsUpgrade_FirmwareAction->trigger();
  // More than 10 samples at a 20 ms interval show that timers kept firing during the erase wait.
  EXPECT_GT(ticks_while_erasing, 10);
  EXPECT_GE(erase.elapsed(), 400);
  ASSERT_EQ(dialogs.shown.size(), 3u);
  EXPECT_EQ(dialogs.shown[2].text, "Flash Upgrade Cancelled by user." + NO_VALID_FIRMWARE);
  int blocks = 0;
  // Zero flash blocks means the cancel was acted on before the first block, yet the end still
  // reports lost firmware because the erase had run.
  for (const ReceivedBuffer &b : changes_since(mark)) blocks += b.cmd == CMD_FLASH_SUPPORT ? 1 : 0;
  EXPECT_EQ(blocks, 0) << "the cancel is heard before the first block";
}

// A copy pending in the unit (state 7) is watched by the pending timer;
// during the upgrade no timer exchanges with the unit.
TEST_F(Firmware, NoTimerExchangesDuringTheUpgrade) {
  make_hex(8000, 0);
  sim.ctl("copy rate 1");
  sim.ctl("copy pending");
  KX7Main &w = start_window(1500);
  sim.ctl("fault noanswer 20 only 11 2");
  // With the simulator not answering that request, Sync leaves a pending copy, which the next line
  // requires the pending timer to watch.
  w.SyncButton_clicked();
  ASSERT_TRUE(w.pendingTimer()->isActive());
  sim.ctl("fault clear");
  choose_hex_file();
  dialogs.answers = {press(QMessageBox::Ok)};
  const size_t mark = received_count();
  w.toolsUpgrade_FirmwareAction->trigger();
  ASSERT_EQ(dialogs.shown.size(), 2u);
  EXPECT_TRUE(dialogs.shown[1].text.startsWith("Flash Upgrade Was Successful."));
  bool erased = false, validated = false;
  // The flags frame the stretch from the erase to the validation; no READ_BUFFER may fall inside
  // it.
  for (const ReceivedBuffer &b : received_since(mark)) {
    erased |= b.cmd == CMD_RESET_POINTERS;
    if (erased && !validated) {
      EXPECT_NE(b.cmd, CMD_READ_BUFFER) << "an exchange between the erase and the validation";
    }
    validated |= b.cmd == CMD_SET_POINTERS && b.sub == 1;
  }
  EXPECT_TRUE(erased);
  EXPECT_TRUE(validated);
  // The pending timer is running again after the upgrade.
  EXPECT_TRUE(w.pendingTimer()->isActive()) << "the pending copy is watched again";
}

// What a screen reader hears on the page: the message, the times and the bar.
TEST_F(Firmware, ThePageIsHeardThroughTheAccessibilityInterface) {
  make_hex(8000, 0);
  KX7Main &w = start_window();
  choose_hex_file();
  dialogs.answers = {press(QMessageBox::Ok)};
  bool heard = false;
  During listen([&] {
    if (heard || w.firmwareUpgradeState() != gui::FW_VERIFYING) return;
    gui::FirmwarePage *p = firmware_page();
    QAccessibleInterface *msg = QAccessible::queryAccessibleInterface(p->txtLblFirmUpMsg);
    QAccessibleInterface *times = QAccessible::queryAccessibleInterface(p->txtLblFirmUpTime);
    QAccessibleInterface *bar = QAccessible::queryAccessibleInterface(p->progressBarFirmUpgr);
    // Returns early until all three interfaces and the bar's value interface exist; heard is set
    // only once every check has run.
    if (msg == nullptr || times == nullptr || bar == nullptr || bar->valueInterface() == nullptr) return;
    EXPECT_EQ(msg->text(QAccessible::Name), "Verifying...");
    EXPECT_TRUE(times->text(QAccessible::Name).startsWith("Time elapsed: "));
    EXPECT_EQ(bar->text(QAccessible::Name), "Firmware upgrade progress");
    // The bar's accessible value must track the widget's value at the same moment.
    EXPECT_EQ(bar->valueInterface()->currentValue().toInt(), p->progressBarFirmUpgr->value());
    heard = true;
  }, 0);
  w.toolsUpgrade_FirmwareAction->trigger();
  EXPECT_TRUE(heard);
}

}  // namespace
}  // namespace kx7::test
