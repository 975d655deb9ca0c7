// The status display: LEDs, channel boxes, mirror status, General tab,
// channel properties, hover colours, and the timer guard.
#include <QEnterEvent>
#include <QMovie>

#include "contrast.h"
#include "link/field-map.h"
#include "gui_fixture.h"
#include "images.h"

namespace kx7::test {
namespace {

// Fixture for the status tests that need no parameter table; the simulator, start() and the widget
// helpers come from GuiTest.
class Status : public GuiTest {};

// What one LED shows: a steady image from the collection, or an animation.
struct LedCase {
  // The state byte given to both channel drives and to the status_led field before the tick.
  int byte;
  const char *image;  // nullptr when an animation shows
  const char *movie;  // "red", "orange", "green"
};

// Each LedCase in the table below runs as its own test, named byte_N by its decimal byte.
class LedTable : public GuiTest, public ::testing::WithParamInterface<LedCase> {};

// Turns a case's movie name into the window's own animation object, so the test can compare
// pointers. A null name gives nullptr, which means a steady-image case expects the label to carry
// no movie at all. Any name other than red or orange yields the green animation.
QMovie *movie_named(KX7Main &w, const char *name) {
  if (name == nullptr) return nullptr;
  if (std::string(name) == "red") return w.redAnimation();
  if (std::string(name) == "orange") return w.orangeAnimation();
  return w.greenAnimation();
}

TEST_P(LedTable, EveryLedShowsItsStateByte) {
  const LedCase c = GetParam();
  KX7Main &w = start();
  // The same byte goes to both channels and to the unit's status field, so one tick must update
  // all three labels alike.
  sim.ctl("drive 1 led " + std::to_string(c.byte));
  sim.ctl("drive 2 led " + std::to_string(c.byte));
  sim.ctl("field status_led " + std::to_string(c.byte));
  // The count is taken here so that received_since reports only the exchanges that this setLEDS
  // call causes.
  const size_t before = received_count();
  w.setLEDS();
  // One exchange per tick, and the timer re-armed.
  ASSERT_EQ(received_since(before).size(), 1u);
  // The single exchange is a BUFF_ARRAY read, so all three LED states must come from that one
  // read.
  EXPECT_EQ(received_since(before)[0].sub, BUFF_ARRAY);
  // The tick re-arms its own timer, so the LEDs keep refreshing without outside help.
  EXPECT_TRUE(w.ledTimer()->isActive());
  for (const char *name : {"ChannelOneLED", "ChannelTwoLED", "StatusLED"}) {
    QLabel *led = widget<QLabel>(name);
    // Tags each failure with the label's object name, because the three labels are checked in one
    // loop.
    SCOPED_TRACE(name);
    // This check runs in both branches, so a steady case fails if an animation from an earlier
    // state is still attached.
    EXPECT_EQ(led->movie(), movie_named(w, c.movie));
    if (c.image != nullptr) {
      // Equal cache keys show that the label holds the very pixmap from the shared image
      // collection, not a separately loaded copy of the file.
      EXPECT_EQ(led->pixmap().cacheKey(), gui::image(c.image).cacheKey());
    } else {
      // An animated case also needs the movie to have loaded its file and to be playing.
      EXPECT_TRUE(led->movie()->isValid());
      EXPECT_EQ(led->movie()->state(), QMovie::Running);
    }
  }
}

// Bytes 1, 0x10 and 0x11 give steady green, red and orange, and 2, 0x20 and 0x33 give the
// animations. The grey rows include neighbours of listed codes (3, 18 as 0x12, 33 as 0x21, 50 as
// 0x32), which pins the mapping to exact values rather than ranges.
INSTANTIATE_TEST_SUITE_P(Bytes, LedTable,
                         ::testing::Values(LedCase{1, "GreenLed.gif", nullptr}, LedCase{2, nullptr, "green"},
                                           LedCase{0x10, "RedLed.gif", nullptr},
                                           LedCase{0x11, "OrangeLed.gif", nullptr}, LedCase{0x20, nullptr, "red"},
                                           LedCase{0x33, nullptr, "orange"}, LedCase{0, "GreyLed.gif", nullptr},
                                           LedCase{3, "GreyLed.gif", nullptr}, LedCase{15, "GreyLed.gif", nullptr},
                                           LedCase{18, "GreyLed.gif", nullptr}, LedCase{33, "GreyLed.gif", nullptr},
                                           LedCase{50, "GreyLed.gif", nullptr}),
                         [](const ::testing::TestParamInfo<LedCase> &info) {
                           // Test names may not contain symbols, so the decimal byte is used: 0x20
                           // becomes byte_32.
                           return "byte_" + std::to_string(info.param.byte);
                         });

TEST_F(Status, LedsAreIndependentAndStopAnimationsNoLongerShown) {
  KX7Main &w = start();
  // Three different states in one tick: 32 (0x20) is the red animation, 17 (0x11) is steady orange
  // and 2 is the green animation.
  sim.ctl("drive 1 led 32");
  sim.ctl("drive 2 led 17");
  sim.ctl("field status_led 2");
  w.setLEDS();
  EXPECT_EQ(widget<QLabel>("ChannelOneLED")->movie(), w.redAnimation());
  EXPECT_EQ(widget<QLabel>("ChannelTwoLED")->pixmap().cacheKey(), gui::image("OrangeLed.gif").cacheKey());
  EXPECT_EQ(widget<QLabel>("StatusLED")->movie(), w.greenAnimation());
  // Channel 1 and the status LED switch to steady green while channel 2 is left alone, so only two
  // labels should lose their movies.
  sim.ctl("drive 1 led 1");
  sim.ctl("field status_led 1");
  w.setLEDS();
  EXPECT_EQ(widget<QLabel>("ChannelOneLED")->movie(), nullptr);
  // The shared animations must be stopped once no label shows them, not just detached from the
  // labels.
  EXPECT_EQ(w.redAnimation()->state(), QMovie::NotRunning);
  EXPECT_EQ(w.greenAnimation()->state(), QMovie::NotRunning);
}

TEST_F(Status, FailedLedReadKeepsTheLedsAndRearmsTheTimer) {
  KX7Main &w = start();
  // 16 (0x10) puts steady red on the status LED, which becomes the state the failed read must
  // leave in place.
  sim.ctl("field status_led 16");
  w.setLEDS();
  sim.ctl("field status_led 1");
  sim.ctl("fault refuse 5 1 only 4 2");
  // The timer is stopped by hand, so the check below proves that the failed tick re-armed it
  // itself.
  w.ledTimer()->stop();
  w.setLEDS();
  // The simulator now holds byte 1, but the read failed, so the old red image must still show.
  EXPECT_EQ(widget<QLabel>("StatusLED")->pixmap().cacheKey(), gui::image("RedLed.gif").cacheKey());
  EXPECT_TRUE(w.ledTimer()->isActive());
  // A failed LED read is silent: no box interrupts the user on every tick.
  EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(Status, MissingAnimationShowsNothing) {
  // The file is removed before start(), so the red animation is built from a missing file.
  std::filesystem::remove(home.data_dir() + "/images/RedAnim.gif");
  KX7Main &w = start();
  sim.ctl("field status_led 32");
  w.setLEDS();
  // The label still gets the movie object even though it cannot play, and the missing file raises
  // no error box.
  EXPECT_EQ(widget<QLabel>("StatusLED")->movie(), w.redAnimation());
  EXPECT_FALSE(w.redAnimation()->isValid());
  EXPECT_TRUE(dialogs.shown.empty());
}

// Every timer slot waits while a firmware upgrade runs: no exchange slips
// in between two flash blocks, and the slot comes back later.
TEST_F(Status, TimerSlotsWaitDuringAFirmwareUpgrade) {
  // A non-identical mirror makes the start-up check open a box, which later gives a visible sign
  // that the deferred check has run.
  sim.ctl("field data_identical 0");
  KX7Main &w = start();
  w.setFirmwareUpgradeState(3);
  const size_t before = received_count();
  // Each slot is called directly during the upgrade. Each must send nothing, yet leave its timer
  // armed so that it tries again.
  w.setLEDS();
  w.updateImageBackup();
  w.rbldPendingWaitingForScan();
  QTest::qWait(400);  // the start-up mirror check comes due meanwhile
  EXPECT_TRUE(received_since(before).empty());
  EXPECT_TRUE(dialogs.shown.empty());
  EXPECT_TRUE(w.ledTimer()->isActive());
  EXPECT_TRUE(w.copyTimer()->isActive());
  EXPECT_TRUE(w.pendingTimer()->isActive());
  // The upgrade ends. The copy and pending timers are stopped, so only the deferred mirror check
  // can open the next box.
  w.setFirmwareUpgradeState(0);
  w.copyTimer()->stop();
  w.pendingTimer()->stop();
  // The deferred mirror check comes back by itself once the upgrade is over.
  dialogs.answers = {press(QMessageBox::No)};
  // Polls the event loop for up to five seconds, which gives the re-armed start-up check time to
  // fire.
  QTRY_VERIFY_WITH_TIMEOUT(!dialogs.shown.empty(), 5000);
  EXPECT_EQ(dialogs.shown[0].caption, "Mirror Drives");
}

// A timer that fires while another slot's box is open waits for it.
TEST_F(Status, NoTimerSlotRunsInsideAnothersBox) {
  sim.ctl("field data_identical 0");
  // Stands in for the dialog service. While its box would be open, it calls two timer slots as if
  // their timers had fired in the box's event loop, and it counts the exchanges they send.
  struct Probe final : gui::Dialogs {
    KX7Main *w = nullptr;
    SimProcess *sim = nullptr;
    size_t exchanges_inside = 0;
    int boxes = 0;
    gui::Button show(QWidget *, const gui::Box &) override {
      ++boxes;
      const size_t before = sim->received().size();
      w->setLEDS();  // as if the LED timer fired in the box's event loop
      w->updateImageBackup();
      exchanges_inside += sim->received().size() - before;
      return QMessageBox::No;
    }
    QString open_file(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
  } probe;
  probe.sim = &sim;
  // Built directly with the probe instead of through start(), so that checkMirrorBroken's box
  // reaches the probe.
  KX7Main guarded(&probe);
  probe.w = &guarded;
  guarded.checkMirrorBroken();
  // With data_identical 0 the check opens exactly one box, and no box nests inside it.
  EXPECT_EQ(probe.boxes, 1);
  // No exchange while the box is open: the guard held back both slots.
  EXPECT_EQ(probe.exchanges_inside, 0u);
  // The skipped LED tick is not lost, because its timer is still armed.
  EXPECT_TRUE(guarded.ledTimer()->isActive());
}

struct ChannelCase {
  const char *setup;  // drive request for channel 2
  // Whether the channel's drive model appears in its drive cell.
  bool present;
  const char *cell;   // the drive cell of a channel without a working drive
  bool opens;         // its header box opens the properties (a failed drive's name the drive to pull)
};

class ChannelTable : public GuiTest, public ::testing::WithParamInterface<ChannelCase> {};

TEST_P(ChannelTable, HeaderBoxFollowsTheDrive) {
  // Only channel 2 varies. Channel 1 keeps its default drive, and its box must stay enabled in
  // every case.
  sim.ctl(std::string("drive 2 ") + GetParam().setup);
  start();
  QListWidget *box = widget<QListWidget>("listBoxCh2Header");
  // An absent drive disables the header box, while a failed drive's box stays clickable.
  EXPECT_EQ(box->isEnabled(), GetParam().opens);
  if (GetParam().present) {
    EXPECT_TRUE(text("textLabelChl2Drive").startsWith("Zentra ZS500-7K2"));
  } else {
    // Never a healthy-looking empty cell, whatever the mirror bytes say.
    EXPECT_EQ(text("textLabelChl2Drive"), GetParam().cell);
    // Red, in the shade that reads (see the contrast test).
    EXPECT_EQ(widget<QLabel>("textLabelChl2Drive")->palette().color(QPalette::WindowText).hue(), 0);
    // The simulator's mirror bytes still say identical here, so only the colour signals the
    // missing drive.
    EXPECT_EQ(text("textLabelMirrorStatus"), "DATA IS IDENTICAL");
    // ... but never in green beside it.
    EXPECT_EQ(widget<QLabel>("textLabelMirrorStatus")->palette().color(QPalette::WindowText).hue(), 0);
  }
  EXPECT_TRUE(widget<QListWidget>("listBoxCh1Header")->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Drives, ChannelTable,
                         ::testing::Values(ChannelCase{"ok", true, nullptr, true},
                                           ChannelCase{"absent", false, "No drive", false},
                                           ChannelCase{"failed", false, "Failed", true}),
                         [](const ::testing::TestParamInfo<ChannelCase> &info) {
                           // Instances are named by the drive request: ok, absent, failed.
                           return std::string(info.param.setup);
                         });

TEST_F(Status, ActiveChannelTwoIsTheReadWriteOne) {
  // Active channel 1 makes channel 2 the read/write one and channel 1 write-only. The box's
  // accessible name follows its item text.
  sim.ctl("field active_channel 1");
  start();
  EXPECT_EQ(widget<QListWidget>("listBoxCh1Header")->item(0)->text(), "Channel 1 (W/O):");
  EXPECT_EQ(widget<QListWidget>("listBoxCh2Header")->item(0)->text(), "Channel 2 (R/W):");
  EXPECT_EQ(widget<QListWidget>("listBoxCh2Header")->accessibleName(), "Channel 2 (R/W):");
}

struct MirrorCase {
  // The values written to the mirror_mode and data_identical fields.
  int mirror_mode, identical;
  const char *text;
  QColor colour;
};

class MirrorTable : public GuiTest, public ::testing::WithParamInterface<MirrorCase> {};

TEST_P(MirrorTable, TextAndColour) {
  const MirrorCase c = GetParam();
  sim.ctl("field mirror_mode " + std::to_string(c.mirror_mode));
  sim.ctl("field data_identical " + std::to_string(c.identical));
  start();
  QLabel *label = widget<QLabel>("textLabelMirrorStatus");
  EXPECT_EQ(label->text(), c.text);
  // The colour's hue, darkened where it would not read (the contrast test).
  const QColor shown = label->palette().color(QPalette::WindowText);
  // The hue must match exactly, and the brightness may only drop. This allows the darkening for
  // readability but no other colour.
  EXPECT_EQ(shown.hue(), c.colour.hue());
  EXPECT_LE(shown.value(), c.colour.value());
}

// When mirror mode is 0, the result is red whatever data_identical says. When it is 1, identical
// data gives green and anything else gives yellow. The instances are unnamed, so GoogleTest
// numbers them from 0.
INSTANTIATE_TEST_SUITE_P(Bytes, MirrorTable,
                         ::testing::Values(MirrorCase{0, 0, "NOT IN MIRROR MODE", QColor(255, 0, 0)},
                                           MirrorCase{0, 1, "NOT IN MIRROR MODE", QColor(255, 0, 0)},
                                           MirrorCase{1, 0, "DATA NOT IDENTICAL", QColor(186, 186, 0)},
                                           MirrorCase{1, 1, "DATA IS IDENTICAL", QColor(0, 128, 0)}));

TEST_F(Status, GeneralTabShowsIdentityAndLevels) {
  sim.ctl("field host_type 9");
  start();
  window->MainTabs->setCurrentIndex(1);  // as a click on the tab does
  EXPECT_EQ(tab(), 1);
  // The product type keeps its trailing padding, and the same padded string later serves as a
  // dialog caption.
  EXPECT_EQ(text("textLabelProductType"), "KX7-R1 SATA   ");
  EXPECT_EQ(text("textLabelKX7SerNum"), "00A7C31E5B90D2F4");
  EXPECT_EQ(text("textLabelFirmwareBase"), "0.10.5");
  EXPECT_EQ(text("textLabelFirmwareUpgrade"), "1.10.2");
  EXPECT_EQ(text("textLabelFPGABase"), "0.20.3");
  EXPECT_EQ(text("textLabelFPGAUpgrade"), "None");
  EXPECT_EQ(text("textLabelHostType"), "");  // beyond the table
  EXPECT_EQ(text("textLabelConnectionType"), "Normal");
  // Page 0 leaves Sync usable and Main greyed, as in the page-0 rows of ViewTable.
  EXPECT_EQ(image_of("SyncButton"), "SyncOff.gif");
  EXPECT_EQ(image_of("MainButton"), "MainGrey.gif");
}

TEST_F(Status, ClickingChannelTwoOpensItsProperties) {
  // The error counter below expects 12, which is 3 + 4 + 5 from these two settings.
  sim.ctl("drive 2 errors 3 4");
  sim.ctl("field err_extra_ch2 5");
  start();
  click("listBoxCh2Header");
  EXPECT_EQ(page(), 1);
  EXPECT_EQ(text("textLabelChPropHeader"), "Channel 2 Properties");
  EXPECT_TRUE(text("textLabelModelNum").startsWith("Zentra ZS500-7K2"));
  EXPECT_TRUE(text("textLabelSerNum").startsWith("ZS7K2B0049913"));
  EXPECT_EQ(text("textLabelCapacityG"), "500.1 GB");
  EXPECT_EQ(text("textLabelErrCtr"), "12");
  // On the properties page Main becomes usable and the web links hide.
  EXPECT_EQ(image_of("MainButton"), "MainOff.gif");
  EXPECT_TRUE(widget<QWidget>("WebLinkUserGuide")->isHidden());
  // Main returns to page 0 on its first tab, and the links come back.
  click("MainButton");
  EXPECT_EQ(page(), 0);
  EXPECT_EQ(tab(), 0);
  EXPECT_FALSE(widget<QWidget>("WebLinkUserGuide")->isHidden());
}

TEST_F(Status, ChannelPropertiesReadFailureWarnsAndKeepsTexts) {
  start();
  // The fault is set after start(), so start-up reads succeed and only the properties read fails.
  sim.ctl("fault refuse 5 1 only 4 2");
  click("listBoxCh1Header");
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].text, "Unable to access KX7 unit.");
  // The warning's caption is the unit's padded product-type string.
  EXPECT_EQ(dialogs.shown[0].caption, "KX7-R1 SATA   ");
  // The page still switches even though the read failed, and the header keeps its placeholder
  // instead of a channel number.
  EXPECT_EQ(text("textLabelChPropHeader"), "Channel ? Properties");
  EXPECT_EQ(page(), 1);
}

TEST_F(Status, HeaderBoxesLightUpUnderTheMouse) {
  // With no drive on channel 2, its box is disabled, and the hover check below relies on that.
  sim.ctl("drive 2 absent");
  start();
  QListWidget *ch1 = widget<QListWidget>("listBoxCh1Header");
  QListWidget *ch2 = widget<QListWidget>("listBoxCh2Header");
  // The hover colour goes through readable_on against the box's base colour, so the expectation
  // holds under any palette.
  const QColor navy(0, 0, 103), hover = gui::readable_on(QColor(100, 149, 237), ch1->palette().color(QPalette::Base));
  EXPECT_EQ(ch1->item(0)->foreground().color(), navy);
  // The event is sent straight to the widget, so no real mouse or cursor position is needed.
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QApplication::sendEvent(ch1, &enter);
  EXPECT_EQ(ch1->item(0)->foreground().color(), hover);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(ch1, &leave);
  EXPECT_EQ(ch1->item(0)->foreground().color(), navy);
  // A disabled box (no drive) is no link.
  QApplication::sendEvent(ch2, &enter);
  EXPECT_EQ(ch2->item(0)->foreground().color(), navy);
}

}  // namespace
}  // namespace kx7::test
