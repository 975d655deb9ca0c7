// Start-up against kx7sim: what the window shows and what the unit receives.
#include <fontconfig/fontconfig.h>

#include <QAction>
#include <QFontInfo>
#include <QMenu>
#include <QMenuBar>
#include <QRawFont>
#include <QTabBar>
#include <fstream>
#include <optional>

#include "app/app-config.h"
#include "app-font.h"
#include "app-run.h"
#include "base/version.h"
#include "link/unit-name.h"
#include "link/field-map.h"
#include "gui_fixture.h"

namespace kx7::test {
namespace {

using gui::run_kx7_app;
using gui::STARTUP_FAILED_EXIT;

class Startup : public GuiTest {};

TEST_F(Startup, OpensOnTheArrayTabWithTheUnitsState) {
  KX7Main &w = start();
  ASSERT_EQ(w.startupResult(), startup_result::ok);
  EXPECT_TRUE(dialogs.shown.empty());
  EXPECT_EQ(w.windowTitle(), QStringLiteral("KX7-R1 SATA   "));
  EXPECT_EQ(page(), 0);
  EXPECT_EQ(tab(), 0);
  EXPECT_EQ(text("textLabelArrayType"), "RAID-1");
  EXPECT_EQ(text("textLabelArrayStatus"), "IDLE");
  EXPECT_EQ(text("textLabelMirrorStatus"), "DATA IS IDENTICAL");
  EXPECT_EQ(widget<QListWidget>("listBoxCh1Header")->item(0)->text(), "Channel 1 (R/W):");
  EXPECT_EQ(widget<QListWidget>("listBoxCh2Header")->item(0)->text(), "Channel 2 (W/O):");
  EXPECT_TRUE(text("textLabelChl1Drive").startsWith("HDX-500A SATA 7200"));
  EXPECT_TRUE(text("textLabelChl2Drive").startsWith("Zentra ZS500-7K2"));
  EXPECT_TRUE(widget<QListWidget>("listBoxCh3Header")->isHidden());
  EXPECT_TRUE(widget<QLabel>("textLabelChl3Drive")->isHidden());
  EXPECT_EQ(text("VersionTextLabel"), "Version 1.00.26");
  // The tip names the suite's version too, the one every --version gives.
  EXPECT_EQ(widget<QLabel>("VersionTextLabel")->toolTip(),
            QStringLiteral("KX7 host suite ") + QString::fromLatin1(suite_version()) + QStringLiteral(", KX7App 1.00.26"));
  EXPECT_EQ(image_of("SaveButton"), "SaveGrey.gif");
  EXPECT_FALSE(w.configModified());
  EXPECT_TRUE(w.ledTimer()->isActive());
  EXPECT_EQ(w.ledTimer()->interval(), KX7Main::LED_MS_FILE);
  EXPECT_FALSE(w.copyTimer()->isActive());
  EXPECT_NE(home.app_log().find("KX7-R1 SATA   : Application Started"), std::string::npos);
  // The Startup, Buzzer and Raid Unit tabs hold the unit's settings.
  EXPECT_EQ(widget<QComboBox>("comboBoxSerPortBaudRate")->currentText(), "38400");
  EXPECT_EQ(widget<QComboBox>("comboBoxBuzzerModeCtr")->currentText(), "Beep On/Off");
  EXPECT_EQ(widget<QComboBox>("textLabelTimeBuzzerOffAtStart")->currentText(), "1 Minute");
  EXPECT_EQ(widget<QSpinBox>("spinBoxRejectCountLevel")->value(), 50);
  EXPECT_EQ(widget<QSpinBox>("spinBoxRbldReleaseTime")->value(), 10);
  EXPECT_EQ(text("textLabelTotalCopySize"), "500.1 GB");
  // The search's configuration read and one array read fill the whole
  // first view.
  const auto sent = sim.received();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].sub, BUFF_CONFIG);
  EXPECT_EQ(sent[1].sub, BUFF_ARRAY);
  window.reset();
  EXPECT_NE(home.app_log().find("Application Closing"), std::string::npos);
}

// The Help entry keeps its words and shortcut letter; the unit's product
// type goes to its tips. It opens the About page.
TEST_F(Startup, AboutEntryNamesTheMakerAndTipsTheProduct) {
  KX7Main &w = start();
  EXPECT_EQ(w.helpAbout_PlevixAction->text(), "&About Mirvox");
  EXPECT_EQ(w.helpAbout_PlevixAction->toolTip(), "About KX7-R1 SATA");
  EXPECT_EQ(w.helpAbout_PlevixAction->statusTip(), "About KX7-R1 SATA");
  w.helpAbout_PlevixAction->trigger();
  EXPECT_EQ(page(), static_cast<int>(gui::page::about));
  EXPECT_FALSE(widget<QLabel>("pixmapLabel1")->pixmap().isNull());
  EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(Startup, LaysOutTheWindowAtItsSizes) {
  KX7Main &w = start();
  EXPECT_EQ(w.size(), QSize(672, 395));
  // Neither stretched nor maximised: the window keeps its size.
  EXPECT_EQ(w.minimumSize(), w.size());
  EXPECT_EQ(w.maximumSize(), w.size());
  EXPECT_FALSE(w.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
  const int body = w.height() - w.menuBar()->sizeHint().height() - 81;
  EXPECT_EQ(widget<QWidget>("LEDFrame")->geometry(), QRect(0, 0, 109, 81));
  EXPECT_EQ(widget<QWidget>("TopLeftLabel")->geometry(), QRect(109, 0, 331, 81));
  EXPECT_EQ(widget<QWidget>("TopButtonsFrame")->geometry(), QRect(440, 0, 232, 81));
  EXPECT_EQ(widget<QWidget>("LeftFrameLogo")->geometry(), QRect(0, 81, 150, body));
  EXPECT_EQ(widget<QWidget>("MainWidgetStack")->geometry(), QRect(150, 81, 522, body));
  EXPECT_EQ(widget<QWidget>("MainTabs")->geometry(), QRect(2, 2, 518, body - 4));
  EXPECT_EQ(widget<QWidget>("TabChProp")->geometry(), QRect(2, 2, 518, body - 4));
  // The images the first view shows are in place.
  EXPECT_FALSE(widget<QLabel>("TopLeftLabel")->pixmap().isNull());
  EXPECT_FALSE(widget<QLabel>("LeftFrameLogo")->pixmap().isNull());
  EXPECT_EQ(image_of("LEDFrame"), "topnav_rightspacer.bmp");
  EXPECT_EQ(image_of("WebLinkUserGuide"), "UserGuideOff.gif");
}

// The family and file format the font configuration itself matches for the
// application's family, asked independently of the program's own match.
std::pair<std::string, std::string> configured_app_family() {
  FcPattern *pattern = FcNameParse(reinterpret_cast<const FcChar8 *>(gui::APP_FONT_FAMILY));
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern *match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  FcChar8 *family = nullptr, *format = nullptr;
  std::pair<std::string, std::string> found;
  if (match != nullptr && FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch)
    found.first = reinterpret_cast<const char *>(family);
  if (match != nullptr && FcPatternGetString(match, FC_FONTFORMAT, 0, &format) == FcResultMatch)
    found.second = reinterpret_cast<const char *>(format);
  if (match != nullptr) FcPatternDestroy(match);
  return found;
}

// Qt, asked for Helvetica, takes the first copy it listed, which here is a
// slow-to-open Type 1 one; the window names the copy the configuration
// matched, and every widget made after it, menus included, writes in it.
TEST_F(Startup, WritesInTheHelveticaTheFontConfigurationMatches) {
  KX7Main &w = start();
  const QString family = gui::app_font_family();
  const QFont fonts[] = {w.font(), w.MainTabs->tabBar()->font(), w.menuBar()->actions().first()->menu()->font(),
                         QApplication::font()};
  for (const QFont &f : fonts) {
    EXPECT_EQ(f.family().toStdString(), family.toStdString());
    EXPECT_EQ(f.pointSize(), 10);
  }
  const auto [configured_family, format] = configured_app_family();
  ASSERT_FALSE(configured_family.empty());
  const QFont tabs = w.MainTabs->tabBar()->font();
  // Qt keeps the foundry in the name: "Family [Foundry]".
  const std::string loaded_family = QFontInfo(tabs).family().toStdString();
  EXPECT_TRUE(loaded_family == configured_family || loaded_family.rfind(configured_family + " [", 0) == 0)
      << loaded_family;
  const QRawFont loaded = QRawFont::fromFont(tabs);
  // A Type 1 file has no OpenType tables; an OpenType or TrueType one has.
  EXPECT_EQ(loaded.fontTable("head").isEmpty(), format == "Type 1") << format;
}

// The buffers start-up read fill only its first view: later views read the
// unit again.
TEST_F(Startup, LaterViewsReadTheUnitAgain) {
  KX7Main &w = start();
  sim.ctl("field reject_count 7");
  sim.ctl("field data_identical 0");
  w.setView(gui::page::about);
  w.setView(gui::page::main_tabs, gui::TAB_ARRAY);
  EXPECT_EQ(widget<QSpinBox>("spinBoxRejectCountLevel")->value(), 7);
  EXPECT_EQ(text("textLabelMirrorStatus"), "DATA NOT IDENTICAL");
}

TEST_F(Startup, WritesFullCopyPercentageBackOnlyChangingThatByte) {
  sim.ctl("field copy_percent 50");
  start();
  const auto writes = config_writes(sim.received());
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(sim_field("copy_percent"), 100);
  // The buffer written is the one read just before, with byte 16 changed.
  const auto written = sim.received_bytes(writes[0].index);
  EXPECT_EQ(sim.received()[writes[0].index - 2].cmd, CMD_READ_BUFFER);
  EXPECT_EQ(written[DATA_OFFSET + cfg::COPY_PERCENT], 100);
  EXPECT_EQ(written[DATA_OFFSET + cfg::SIGNATURE], cfg::SIG0);
  EXPECT_EQ(written[DATA_OFFSET + cfg::REJECT_COUNT], 50);
  EXPECT_NE(home.app_log().find(": KX7App Start-up: Settings copy_percent=100: written\n"), std::string::npos)
      << home.app_log();
}

TEST_F(Startup, DebugFileLeavesThePercentageAndUnlocksItsSpinBox) {
  std::ofstream(home.data_dir() + "/Debug.txt") << "";
  sim.ctl("field copy_percent 50");
  KX7Main &w = start();
  EXPECT_TRUE(w.debugMode());
  EXPECT_TRUE(config_writes(sim.received()).empty());
  EXPECT_EQ(sim_field("copy_percent"), 50);
  EXPECT_EQ(widget<QSpinBox>("spinBoxPercentCopy")->value(), 50);
  EXPECT_TRUE(widget<QSpinBox>("spinBoxPercentCopy")->isEnabled());
  EXPECT_EQ(text("textLabelTotalCopySize"), "250.1 GB");
}

// A configuration read that fails at start-up must not be followed by a
// write of the stale buffer over the unit's settings.
TEST_F(Startup, FailedConfigurationReadWritesNothing) {
  sim.ctl("field copy_percent 50");
  sim.ctl("field reject_count 7");
  dialogs.answers = {};
  KX7Main &w = start([this] { sim.ctl("fault refuse 5 2 only 4 0"); });
  EXPECT_EQ(w.startupResult(), startup_result::ok);
  EXPECT_TRUE(config_writes(sim.received()).empty());
  EXPECT_EQ(sim_field("copy_percent"), 50);
  EXPECT_EQ(sim_field("reject_count"), 7);
  // The second refusal fails the first tab fill, which says so.
  ASSERT_FALSE(dialogs.shown.empty());
  EXPECT_EQ(dialogs.shown[0].text, "Unable to access KX7 unit.");
}

TEST_F(Startup, UnansweredConfigurationReadWritesNothing) {
  sim.ctl("field copy_percent 50");
  start([this] { sim.ctl("fault noanswer 20 only 4 0"); });
  EXPECT_TRUE(config_writes(sim.received()).empty());
  EXPECT_EQ(sim_field("copy_percent"), 50);
}

TEST_F(Startup, BrokenMirrorAsksToCopyAndNoLeavesTheUnitAlone) {
  sim.ctl("field data_identical 0");
  KX7Main &w = start();
  EXPECT_TRUE(dialogs.shown.empty());  // asked 100 ms later, from the event loop
  EXPECT_EQ(text("textLabelMirrorStatus"), "DATA NOT IDENTICAL");
  dialogs.answers = {press(QMessageBox::No)};
  const size_t before = received_count();
  w.checkMirrorBroken();
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].caption, "Mirror Drives");
  EXPECT_EQ(dialogs.shown[0].text,
            "Your Primary and Mirror Drives are not identical. Do you want to copy the drives now?");
  EXPECT_EQ(dialogs.shown[0].default_button, QMessageBox::No);
  for (const ReceivedBuffer &b : received_since(before)) EXPECT_EQ(b.cmd, CMD_READ_BUFFER);
}

// Yes starts the copy as Sync does.
TEST_F(Startup, MirrorCheckRunsFromTheEventLoopAndAlsoAsksOutsideMirrorMode) {
  sim.ctl("field mirror_mode 0");
  sim.ctl("copy rate 1");
  KX7Main &w = start();
  dialogs.answers = {press(QMessageBox::Yes)};
  QTRY_VERIFY_WITH_TIMEOUT(w.copyInProgress(), 5000);
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].caption, "Mirror Drives");
  EXPECT_EQ(page(), static_cast<int>(gui::page::copy));
  EXPECT_EQ(sim_field("array_status"), 1);
}

TEST_F(Startup, IdenticalMirrorAsksNothing) {
  KX7Main &w = start();
  w.checkMirrorBroken();
  EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(Startup, RunningCopyOpensTheCopyPage) {
  sim.ctl("copy rate 1000");
  sim.ctl("copy start");
  KX7Main &w = start();
  EXPECT_EQ(page(), 3);
  EXPECT_TRUE(w.copyInProgress());
  EXPECT_EQ(text("textLabelRebuildTimeRemaining"), "Mirror Backup In Progress");
  EXPECT_EQ(text("textLabelRebuildHeader"), "Starting Mirror Imaging");
  EXPECT_TRUE(w.copyTimer()->isActive());
  EXPECT_EQ(w.copyTimer()->interval(), 2000);
  EXPECT_EQ(image_of("StopButton"), "StopOff.gif");
  EXPECT_EQ(image_of("SyncButton"), "SyncGrey.gif");
  EXPECT_FALSE(w.toolsMenu->menuAction()->isEnabled());
  w.updateImageBackup();
  EXPECT_EQ(text("textLabelRebuildHeader"), "Performing Mirror Imaging from Ch 1 to Ch 2");
  EXPECT_TRUE(text("textLabelTotalCompleted").endsWith("GB (100% of total capacity)"));
  EXPECT_EQ(w.copyTimer()->interval(), 1000);
  sim.ctl("copy complete");
  w.updateImageBackup();
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].text, "Mirror Copy Completed Succesfully.");
  EXPECT_EQ(page(), 0);
  EXPECT_FALSE(w.copyInProgress());
  int64_t when = 0;
  EXPECT_EQ(read_last_image_time(&when), 0);
  EXPECT_NEAR(static_cast<double>(when), static_cast<double>(time(nullptr)), 5.0);
}

TEST_F(Startup, SerialOnlySearchUsesTheSerialPortAndItsLedPeriod) {
  set_use_serial_only(1);
  KX7Main &w = start();
  set_use_serial_only(0);
  EXPECT_EQ(w.record()->transport, TRANSPORT_SERIAL);
  EXPECT_EQ(w.ledTimer()->interval(), KX7Main::LED_MS_SERIAL);
  w.setView(gui::page::main_tabs, gui::TAB_GENERAL);
  EXPECT_EQ(text("textLabelConnectionType"), "Serial (ttyS0)");
  for (const ReceivedBuffer &b : sim.received()) EXPECT_EQ(b.transport, "serial");
}

TEST_F(Startup, LastImageTimeComesFromTheLastKeyLine) {
  std::ofstream(home.config_file()) << "LAST_IM_TM= 100\nOTHER= 5\nLAST_IM_TM= 1700000000\n";
  KX7Main &w = start();
  EXPECT_EQ(w.lastImageTime().toSecsSinceEpoch(), 1700000000);
}

// The console starts with a config past the size its time is read from;
// so does the window, without a time.
TEST_F(Startup, AConfigPastOneMebibyteIsStillTheInstallation) {
  std::ofstream(home.config_file()) << "LAST_IM_TM= 1700000000\n" << std::string(1 << 20, '#') << "\n";
  KX7Main &w = start();
  EXPECT_EQ(w.startupResult(), startup_result::ok);
  EXPECT_TRUE(dialogs.shown.empty());
  EXPECT_FALSE(w.lastImageTime().isValid());
}

// A named unit is the only one asked; one that is not there is named in
// the box above the usual words, and in the application log.
TEST_F(Startup, ANamedUnitIsTheOnlyOneAsked) {
  const std::string missing = home.path() + "/no-such-volume";
  set_unit_option(missing.c_str());
  KX7Main &refused = start();
  EXPECT_EQ(refused.startupResult(), startup_result::no_unit);
  const std::string line = "The KX7 unit " + missing + " (named by --unit) cannot be used: No such file or directory.";
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].text.toStdString(), line + "\nUnable to find KX7 unit. Application will close.");
  EXPECT_NE(home.app_log().find("KX7 Application: " + line), std::string::npos) << home.app_log();
  EXPECT_TRUE(sim.received().empty());
  window.reset();
  dialogs.shown.clear();
  set_unit_option(sim.serial_device().c_str());
  KX7Main &w = start();
  set_unit_option(nullptr);
  EXPECT_EQ(w.startupResult(), startup_result::ok);
  EXPECT_EQ(w.record()->transport, TRANSPORT_SERIAL);
  for (const ReceivedBuffer &b : sim.received()) EXPECT_EQ(b.transport, "serial");
}

// Checks that end the program before any window shows: a box, exit 255.
struct RefusalCase {
  const char *name;
  const char *user;        // USER; nullptr: unset
  bool not_root;           // run as the effective user nobody
  bool remove_config;
  bool hide_unit;
  startup_result result;
  const char *caption;
  const char *text;
};

class StartupRefused : public GuiTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(StartupRefused, ShowsABoxAndExits255WithoutAWindow) {
  const RefusalCase &c = GetParam();
  ScopedEnv as_user("USER", c.user);
  if (c.remove_config) std::filesystem::remove(home.config_file());
  if (c.hide_unit) home.hide_unit();
  std::optional<ScopedEffectiveUser> nobody;
  if (c.not_root) {
    nobody.emplace(NOBODY_UID);
    if (!nobody->ok()) GTEST_SKIP() << "needs root to be another user for a while";
  }
  const int code = run_kx7_app(*qApp, dialogs);
  nobody.reset();
  EXPECT_EQ(code, STARTUP_FAILED_EXIT);
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].caption, c.caption);
  EXPECT_EQ(dialogs.shown[0].text, c.text);
  EXPECT_EQ(dialogs.shown[0].icon, QMessageBox::Critical);
  for (QWidget *w : QApplication::topLevelWidgets()) EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
  EXPECT_TRUE(sim.received().empty());
  if (c.result != startup_result::not_root) {
    EXPECT_NE(home.app_log().find(c.text), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Checks, StartupRefused,
    ::testing::Values(
        // Root is the effective user id: USER has no say either way.
        RefusalCase{"NotRootThoughUSERSaysRoot", "root", true, false, false, startup_result::not_root,
                    "Non root user", "You must be logged in as root to use this application"},
        RefusalCase{"NoInstallationAsRootWithoutUSER", nullptr, false, true, false, startup_result::no_installation,
                    "Finding Install Directory", "There's an error with your installation. Unable to find config file"},
        RefusalCase{"NoUnit", "alice", false, false, true, startup_result::no_unit, "KX7 Application",
                    "Unable to find KX7 unit. Application will close."}),
    [](const ::testing::TestParamInfo<RefusalCase> &info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kx7::test
