// Page switching with its button and menu table, the placeholders of the
// screens still to come, copy progress edge cases and the exit flow.
#include <QAction>
#include <QCloseEvent>
#include <QMenu>
#include <QProgressBar>

#include <algorithm>

#include "copy-page.h"
#include "gui_fixture.h"

namespace kx7::test {
namespace {

// The page and tab passed to setView, the image file each of the four buttons should show, and
// whether the Logs, Tools and Help menus and the web links are available.
struct ViewCase {
  int page, tab;
  const char *sync, *stop, *main, *save;
  bool menus, links;
};

class ViewTable : public GuiTest, public ::testing::WithParamInterface<ViewCase> {};

TEST_P(ViewTable, ButtonsMenusAndLinks) {
  const ViewCase c = GetParam();
  KX7Main &w = start();
  w.setView(static_cast<gui::page>(c.page), c.tab);
  EXPECT_EQ(page(), c.page);
  // lastStack must record the page that setView just showed.
  EXPECT_EQ(w.lastStack(), c.page);
  EXPECT_EQ(image_of("SyncButton"), c.sync);
  EXPECT_EQ(image_of("StopButton"), c.stop);
  EXPECT_EQ(image_of("MainButton"), c.main);
  EXPECT_EQ(image_of("SaveButton"), c.save);
  // A button must be enabled exactly when its image is not a Grey one.
  for (const char *b : {"SyncButton", "StopButton", "MainButton", "SaveButton"})
    EXPECT_EQ(widget<QWidget>(b)->isEnabled(), !image_of(b).contains("Grey")) << b;
  for (QMenu *m : {w.logsMenu, w.toolsMenu, w.helpMenu}) EXPECT_EQ(m->menuAction()->isEnabled(), c.menus);
  // The File menu stays usable on every page, so Exit is always reachable.
  EXPECT_TRUE(w.fileMenu->menuAction()->isEnabled());
  for (const char *l : {"WebLinkUserGuide", "WebLinkOtherProds", "WebLinkOrvaneMain", "WebLinkAboutOrvane"})
    EXPECT_EQ(widget<QWidget>(l)->isHidden(), !c.links) << l;
  // Tabs exist only on page 0. The other rows pass -1 and skip this check.
  if (c.page == 0) {
    EXPECT_EQ(tab(), c.tab);
  }
}

// Only page 0 enables the menus and links. Pages 3 and 5 offer only Stop, and page 4 is the only
// one that offers Save.
INSTANTIATE_TEST_SUITE_P(
    Pages, ViewTable,
    ::testing::Values(
        ViewCase{0, 0, "SyncOff.gif", "StopGrey.gif", "MainGrey.gif", "SaveGrey.gif", true, true},
        ViewCase{0, 1, "SyncOff.gif", "StopGrey.gif", "MainGrey.gif", "SaveGrey.gif", true, true},
        ViewCase{0, 4, "SyncOff.gif", "StopGrey.gif", "MainGrey.gif", "SaveGrey.gif", true, true},
        ViewCase{1, 1, "SyncOff.gif", "StopGrey.gif", "MainOff.gif", "SaveGrey.gif", false, false},
        ViewCase{2, -1, "SyncOff.gif", "StopGrey.gif", "MainOff.gif", "SaveGrey.gif", false, false},
        ViewCase{3, -1, "SyncGrey.gif", "StopOff.gif", "MainGrey.gif", "SaveGrey.gif", false, false},
        ViewCase{4, -1, "SyncOff.gif", "StopGrey.gif", "MainOff.gif", "SaveOff.gif", false, false},
        ViewCase{5, -1, "SyncGrey.gif", "StopOff.gif", "MainGrey.gif", "SaveGrey.gif", false, false}),
    [](const ::testing::TestParamInfo<ViewCase> &info) {
      // Adding 1 to the tab keeps test names free of a minus sign: page 2 with tab -1 becomes
      // page2_tab0.
      return "page" + std::to_string(info.param.page) + "_tab" + std::to_string(info.param.tab + 1);
    });

class Views : public GuiTest {};

TEST_F(Views, PageOneWithAnotherTabChangesNoFurtherButton) {
  KX7Main &w = start();
  // With TAB_ARRAY as the tab, channel_properties keeps Main grey and the links shown, yet the
  // Tools menu is disabled.
  w.setView(gui::page::channel_properties, gui::TAB_ARRAY);
  EXPECT_EQ(image_of("MainButton"), "MainGrey.gif");
  EXPECT_EQ(image_of("SyncButton"), "SyncOff.gif");
  EXPECT_FALSE(widget<QWidget>("WebLinkUserGuide")->isHidden());
  EXPECT_FALSE(w.toolsMenu->menuAction()->isEnabled());
}

TEST_F(Views, ReturningToPageZeroReloadsTheTabsFromTheUnit) {
  KX7Main &w = start();
  w.setView(gui::page::about);
  // The baud rate changes while the window is away from page 0, so seeing 19200 proves that the
  // return re-read the unit.
  sim.ctl("field baud_rate 1");
  const size_t mark = received_count();
  click("MainButton");
  EXPECT_EQ(widget<QComboBox>("comboBoxSerPortBaudRate")->currentText(), "19200");
  const auto sent = received_since(mark);
  EXPECT_EQ(std::count_if(sent.begin(), sent.end(),
                          [](const ReceivedBuffer &b) { return b.cmd == CMD_READ_BUFFER && b.sub == BUFF_CONFIG; }),
            1)
      << "one configuration read fills the three tabs";
  // Staying on page 0 reads no configuration again.
  const size_t again = received_count();
  // Switching tabs within page 0 must send nothing.
  w.setView(gui::page::main_tabs, gui::TAB_BUZZER);
  EXPECT_TRUE(received_since(again).empty());
}

TEST_F(Views, ImageButtonsCarryAccessibleNames) {
  start();
  const std::pair<const char *, const char *> names[] = {
      {"MainButton", "Main"},          {"SaveButton", "Save"},
      {"StopButton", "Stop"},          {"SyncButton", "Sync"},
      {"WebLinkUserGuide", "User Guide"}, {"WebLinkOtherProds", "Other Products"},
      {"WebLinkOrvaneMain", "Orvane Home Page"}, {"WebLinkAboutOrvane", "About Orvane"}};
  for (const auto &[object, name] : names) {
    // Each image button is a QListWidget. Its single item carries the same name under
    // AccessibleTextRole for screen readers.
    QListWidget *button = widget<QListWidget>(object);
    EXPECT_EQ(button->accessibleName(), name);
    EXPECT_EQ(button->item(0)->data(Qt::AccessibleTextRole).toString(), name);
  }
  // Fields are named by their captions, which are their buddies.
  EXPECT_EQ(widget<QComboBox>("comboBoxSerPortBaudRate")->accessibleName(), "Serial &Port Baud Rate");
  // Exactly one label names the spin box as its buddy, so its caption is unambiguous.
  int buddies = 0;
  for (QLabel *l : window->findChildren<QLabel *>())
    if (l->buddy() == widget<QSpinBox>("spinBoxPercentCopy")) ++buddies;
  EXPECT_EQ(buddies, 1);
}

TEST_F(Views, KeyboardPressesAnImageButton) {
  KX7Main &w = start();
  w.setView(gui::page::about);
  QListWidget *main = widget<QListWidget>("MainButton");
  // Return on the list-widget button must act like a click on it.
  QTest::keyClick(main, Qt::Key_Return);
  EXPECT_EQ(page(), 0);
}

TEST_F(Views, ProgressNeverDividesByZero) {
  sim.ctl("copy rate 1");
  sim.ctl("copy start");
  KX7Main &w = start();
  // With both counts at zero, the bar stays at 0 and the time text waits, instead of dividing by
  // the total.
  sim.ctl("copy set 0 0");
  w.updateImageBackup();
  EXPECT_EQ(widget<QProgressBar>("progressBarRebuild")->value(), 0);
  EXPECT_EQ(text("textLabelRebuildTimeRemaining"), "  - Calculating Time Remaining");
  sim.ctl("copy set 900 100");  // more done than in total
  w.updateImageBackup();
  // Progress is capped at 100 when the done count exceeds the total.
  EXPECT_EQ(widget<QProgressBar>("progressBarRebuild")->value(), 100);
  EXPECT_EQ(widget<gui::CopyPage>("WStackPage_4")->getTimeRemaining(get_copy_time_left(0, 1000, 0)),
            "  - Calculating Time Remaining");
}

TEST_F(Views, ExitWithoutCopyEndsTheEventLoop) {
  KX7Main &w = start();
  // The exit action is triggered once the loop runs. The 10-second timer ends the loop with 99
  // only if the exit never comes, so a 0 return proves the action quit.
  QTimer::singleShot(0, &w, [&w] { w.fileExitAction->trigger(); });
  QTimer::singleShot(10000, [] { QCoreApplication::exit(99); });
  EXPECT_EQ(QApplication::exec(), 0);
  EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(Views, ClosingDuringACopyAsksAndNoKeepsTheWindow) {
  sim.ctl("copy rate 1");
  sim.ctl("copy start");
  KX7Main &w = start();
  // The window is shown so that isVisible below can tell whether the No answer kept it.
  w.show();
  dialogs.answers = {press(QMessageBox::No)};
  QCloseEvent close;
  // The close event is sent straight to the window, and the No answer must make the window ignore
  // it.
  QApplication::sendEvent(&w, &close);
  EXPECT_FALSE(close.isAccepted());
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].caption, "Confirm Exit");
  EXPECT_EQ(dialogs.shown[0].text,
            "A Mirror Copy is in progress.\nClosing this program will NOT abort the Background Copy.\nExit now?");
  // Escape maps to No, so Esc also keeps the program running.
  EXPECT_EQ(dialogs.shown[0].escape_button, QMessageBox::No);
  EXPECT_TRUE(w.isVisible());
  // Answering Yes lets a second close end the event loop with 0.
  dialogs.answers = {press(QMessageBox::Yes)};
  QTimer::singleShot(0, &w, [&w] { w.close(); });
  QTimer::singleShot(10000, [] { QCoreApplication::exit(99); });
  EXPECT_EQ(QApplication::exec(), 0);
}

TEST_F(Views, NoExitDuringAFirmwareUpgrade) {
  KX7Main &w = start();
  w.setFirmwareUpgradeState(3);
  QTimer::singleShot(0, &w, [&w] { w.exitKX7App(); });
  // The 300 ms timer ends the loop with 7. Getting 7 back proves that exitKX7App did not end the
  // loop, and the upgrade state is left untouched.
  QTimer::singleShot(300, [] { QCoreApplication::exit(7); });
  EXPECT_EQ(QApplication::exec(), 7);
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].text,
            "A firmware upgrade is in progress.\nYou must first cancel or finish\n"
            "the firmware upgrade before closing this program.");
  EXPECT_EQ(w.firmwareUpgradeState(), 3);
}

}  // namespace
}  // namespace kx7::test
