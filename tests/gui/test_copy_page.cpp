// The copy page against kx7sim: Sync with its question, a copy followed to
// each of its ends, Stop's stop, pause and continue, a copy that starts
// elsewhere, and the copy flow from the keyboard.
#include <QAccessible>
#include <QAccessibleInterface>
#include <QProgressBar>
#include <fstream>

#include "app/app-config.h"
#include "copy-page.h"
#include "gui_fixture.h"
#include "text.h"

namespace kx7::test {
namespace {

// The copy page's index as page() reports it, so it can be compared with plain ints; 0 is the
// first page, where Sync is.
constexpr int COPY_PAGE = static_cast<int>(gui::page::copy);

// Helpers shared by the copy tests, each reading back what kx7sim received or what the window left
// in its configuration file.
class Copy : public GuiTest {
 protected:
  // The rebuild/compare sub-commands the unit received since mark.
  std::vector<int> rebuilds_since(size_t mark) {
    // Keeps, in the order the unit received them, the sub-command of each CMD_REBUILD_COMPARE
    // buffer after mark. Here 2 is the start Sync sends, 255 a stop and 254 a pause; an empty
    // vector means none went out.
    std::vector<int> out;
    for (const ReceivedBuffer &b : received_since(mark))
      if (b.cmd == CMD_REBUILD_COMPARE) out.push_back(b.sub);
    return out;
  }
  // The whole configuration file as text, so a test can tell whether a copy's end recorded
  // anything by comparing it before and after.
  std::string config_text() { return read_text_file(home.config_file()); }
  // Runs the Qt event loop until condition holds or ms runs out (5000 by default), so timers fire
  // meanwhile; returns whether condition came true.
  bool wait_for(const std::function<bool()> &condition, int ms = 5000) { return QTest::qWaitFor(condition, ms); }
};

// A unit at a lower copy percentage (debug mode keeps it) asks first; the
// block copy type never asks.
struct CautionCase {
  // Used as the test's name by the instantiation's lambda.
  const char *name;
  // Both are set in the simulated unit before start(), so the window reads them as the unit's own
  // settings.
  int percent, copy_type;
  // Whether the caution box is expected at all; answer is queued only when it is.
  bool asked;
  Answer answer;
  // Whether a start (sub-command 2) is expected to go out and the copy page to open.
  bool started;
};

class SyncCaution : public Copy, public ::testing::WithParamInterface<CautionCase> {};

TEST_P(SyncCaution, AsksOnlyForAPartialFullCopyAndStartsOnYes) {
  const CautionCase c = GetParam();
  // An empty Debug.txt in the data directory turns on debug mode, which keeps a stored percentage
  // below 100.
  std::ofstream(home.data_dir() + "/Debug.txt") << "";
  sim.ctl("field copy_percent " + std::to_string(c.percent));
  sim.ctl("field copy_type " + std::to_string(c.copy_type));
  sim.ctl("copy rate 1");
  KX7Main &w = start();
  // No answer is queued when no box is expected, so an unexpected box would show up in
  // dialogs.shown and fail the count below.
  if (c.asked) dialogs.answers = {c.answer};
  // Taken just before the click so only Sync's own exchanges are counted.
  const size_t mark = received_count();
  click("SyncButton");
  ASSERT_EQ(dialogs.shown.size(), c.asked ? 1u : 0u);
  if (c.asked) {
    const gui::Box &b = dialogs.shown[0];
    EXPECT_EQ(b.caption, "Copy Less that 100%");
    // The percentage is filled in from the case, so 50 reads "only 50% of the drive".
    EXPECT_EQ(b.text, QStringLiteral("Caution! You are about to copy only %1% of the drive. You should change the "
                                     "copy percent to 100% to assure that data will be identical. Are you sure you "
                                     "want to rebuild the drive?")
                          .arg(c.percent));
    // Yes is the default, while Escape counts as No, which is why FullAt50Escape starts nothing.
    EXPECT_EQ(b.default_button, QMessageBox::Yes);
    EXPECT_EQ(b.escape_button, QMessageBox::No);
  }
  EXPECT_EQ(rebuilds_since(mark), c.started ? std::vector<int>{2} : std::vector<int>{});
  EXPECT_EQ(w.copyInProgress(), c.started);
  EXPECT_EQ(page(), c.started ? COPY_PAGE : 0);
  const std::string log = home.app_log();
  // The agreement line appears only when the box was both shown and answered Yes.
  EXPECT_EQ(log.find("User agreed to copy less than 100%.") != std::string::npos, c.asked && c.started);
  EXPECT_EQ(log.find("KX7-R1 SATA   : Started Mirror Copy from Ch 1 to Ch 2") != std::string::npos, c.started);
}

// The two unasked cases leave answer default-built; it is never queued because asked is false.
INSTANTIATE_TEST_SUITE_P(
    Cases, SyncCaution,
    ::testing::Values(CautionCase{"FullAt50Yes", 50, 0, true, press(QMessageBox::Yes), true},
                      CautionCase{"FullAt50No", 50, 0, true, press(QMessageBox::No), false},
                      CautionCase{"FullAt50Escape", 50, 0, true, escape(), false},
                      CautionCase{"FullAt100", 100, 0, false, {}, true},
                      CautionCase{"BlockAt50", 50, 1, false, {}, true}),
    [](const ::testing::TestParamInfo<CautionCase> &info) { return std::string(info.param.name); });

TEST_F(Copy, SyncFollowsTheCopyToItsEndAndRecordsIt) {
  sim.ctl("copy rate 1");
  KX7Main &w = start();
  click("SyncButton");
  EXPECT_TRUE(dialogs.shown.empty());
  EXPECT_EQ(page(), COPY_PAGE);
  EXPECT_EQ(text("textLabelRebuildHeader"), "Starting Mirror Imaging");
  EXPECT_EQ(text("textLabelRebuildTimeRemaining"), "  - Calculating Time Remaining");
  // While the copy is starting the page polls every 3 seconds; after the first progress read it
  // polls every second.
  EXPECT_EQ(w.copyTimer()->interval(), 3000);
  // Traced through the checks below: 250000000 of 976773168 gives 25 on the bar (25.6, cut down),
  // and at 512 bytes each, 128.0 GB done out of 500.1 GB.
  sim.ctl("copy set 250000000 976773168");
  const size_t mark = received_count();
  // Called directly to run one poll at once instead of waiting for the timer.
  w.updateImageBackup();
  EXPECT_EQ(received_count() - mark, 1u) << "one exchange per poll";
  EXPECT_EQ(text("textLabelRebuildHeader"), "Performing Mirror Imaging from Ch 1 to Ch 2");
  EXPECT_EQ(widget<QProgressBar>("progressBarRebuild")->value(), 25);
  EXPECT_EQ(text("textLabelTotalCompleted"), "128.0 GB Completed out of 500.1 GB (100% of total capacity)");
  EXPECT_EQ(text("textLabelRebuildTimeElapsed"), "  - Time Elapsed... 0:00");
  EXPECT_EQ(w.copyTimer()->interval(), 1000);
  sim.ctl("copy complete");
  w.updateImageBackup();
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].caption, "Mirror Copy Completed");
  EXPECT_EQ(dialogs.shown[0].text, "Mirror Copy Completed Succesfully.");
  EXPECT_EQ(page(), 0);
  EXPECT_FALSE(w.copyInProgress());
  EXPECT_NE(home.app_log().find("KX7-R1 SATA   : Mirror Copy Completed"), std::string::npos);
  // rfind with position 0 only matches at the start, so this checks the file begins with the
  // last-image-time entry.
  EXPECT_EQ(config_text().rfind("LAST_IM_TM= ", 0), 0u) << config_text();
  // The recorded time must be within 5 seconds of now.
  EXPECT_NEAR(static_cast<double>(w.lastImageTime().toSecsSinceEpoch()), static_cast<double>(time(nullptr)), 5.0);
}

// The unit waits to start (state 7): the window waits on the first page
// and opens the copy page once the unit reports the copy running.
TEST_F(Copy, SyncWithAPendingCopyWaitsForTheUnitToStartIt) {
  sim.ctl("copy rate 1");
  sim.ctl("copy pending");
  KX7Main &w = start();
  // The start is not answered; the unit shows the copy pending, which
  // counts as started.
  sim.ctl("fault noanswer 20 only 11 2");
  click("SyncButton");
  EXPECT_TRUE(dialogs.shown.empty());
  EXPECT_EQ(page(), 0);
  EXPECT_FALSE(w.copyInProgress());
  // With the copy pending, the pending timer, not the copy page, keeps checking the unit.
  EXPECT_TRUE(w.pendingTimer()->isActive());
  EXPECT_NE(home.app_log().find("Started Mirror Copy from Ch 1 to Ch 2"), std::string::npos);
  // Lets the pending timer run for up to 3 seconds while the unit still does not report the copy
  // running.
  ASSERT_TRUE(QTest::qWaitFor([&] { return w.pendingTimer()->remainingTime() > 500; }, 3000));
  EXPECT_EQ(page(), 0) << "still pending";
  sim.ctl("fault clear");
  // Reports the copy running, which the pending timer's next check must turn into the copy page.
  sim.ctl("field array_status 1");
  ASSERT_TRUE(wait_for([&] { return page() == COPY_PAGE; }, 3000));
  EXPECT_TRUE(w.copyInProgress());
  EXPECT_EQ(text("textLabelRebuildHeader"), "Starting Mirror Imaging");
}

TEST_F(Copy, RefusedStartSaysSoAndStays) {
  KX7Main &w = start();
  sim.ctl("fault refuse 6 1 only 11 2");
  click("SyncButton");
  ASSERT_EQ(dialogs.shown.size(), 1u);
  // The caption is the unit's name with its trailing spaces, the same text that opens the log
  // lines.
  EXPECT_EQ(dialogs.shown[0].caption, "KX7-R1 SATA   ");
  EXPECT_EQ(dialogs.shown[0].text, "Error copying active to non-active.");
  EXPECT_EQ(page(), 0);
  EXPECT_FALSE(w.copyInProgress());
  EXPECT_EQ(home.app_log().find("Started Mirror Copy"), std::string::npos);
}

TEST_F(Copy, SyncOnARunningCopySendsNoStartAndFollowsIt) {
  sim.ctl("copy rate 1");
  KX7Main &w = start();
  sim.ctl("copy start");
  const size_t mark = received_count();
  // Called directly; the unit already runs a copy, so no start goes out, yet the page follows it
  // and the start is still logged.
  w.SyncButton_clicked();
  EXPECT_TRUE(rebuilds_since(mark).empty());
  EXPECT_EQ(page(), COPY_PAGE);
  EXPECT_NE(home.app_log().find("Started Mirror Copy from Ch 1 to Ch 2"), std::string::npos);
}

// Stop's question follows the copy type the Startup tab shows; the
// command goes out at once, the end is reported at the next poll.
struct StopCase {
  const char *name;
  int copy_type;
  Answer answer;
  // Expected in order; empty when the answer continues the copy.
  std::vector<int> sent;  // rebuild sub-commands
  const char *end_text;   // nullptr: no box at the end
  // ends: the next poll closes the page; recorded: the configuration file changes.
  bool ends, recorded;
};

class StopQuestion : public Copy, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StopQuestion, StopsPausesOrContinues) {
  const StopCase c = GetParam();
  sim.ctl("field copy_type " + std::to_string(c.copy_type));
  sim.ctl("copy rate 1");
  KX7Main &w = start();
  click("SyncButton");
  // Read after Sync so that only what the stop's end writes is compared at the last check.
  const std::string config_before = config_text();
  const size_t mark = received_count();
  dialogs.answers = {c.answer};
  click("StopButton");
  ASSERT_EQ(dialogs.shown.size(), 1u);
  const gui::Box &q = dialogs.shown[0];
  if (c.copy_type == 0) {
    EXPECT_EQ(q.caption, "Sync Data");
    EXPECT_EQ(q.text, "Do you want to stop the copy, pause and continue later, or continue the copy now?");
    std::vector<QString> words;
    // Each custom label must belong to a button the box actually shows, in the order Stop, Pause,
    // Continue.
    for (const auto &[button, label] : q.labels) {
      EXPECT_TRUE(q.buttons.testFlag(button));
      words.push_back(label);
    }
    EXPECT_EQ(words, (std::vector<QString>{"Stop", "Pause", "Continue"}));
    // The last label, Continue, is both default and escape, so Enter or Escape keeps the copy
    // going.
    EXPECT_EQ(q.default_button, q.labels.back().first);
    EXPECT_EQ(q.escape_button, q.labels.back().first);
  } else {
    EXPECT_EQ(q.caption, "Sync Data (Block Copy)");
    EXPECT_EQ(q.text, "Do you want to stop the copy");
    EXPECT_EQ(q.default_button, QMessageBox::No);
    EXPECT_EQ(q.escape_button, QMessageBox::No);
  }
  // The stop or pause goes out as soon as the box is answered, before any poll.
  EXPECT_EQ(rebuilds_since(mark), c.sent);
  EXPECT_EQ(page(), COPY_PAGE) << "the next poll reports the end";
  w.updateImageBackup();
  EXPECT_EQ(page(), c.ends ? 0 : COPY_PAGE);
  EXPECT_EQ(w.copyInProgress(), !c.ends);
  ASSERT_EQ(dialogs.shown.size(), c.end_text ? 2u : 1u);
  if (c.end_text) {
    EXPECT_EQ(dialogs.shown[1].caption, "Closing Background Op.");
    EXPECT_EQ(dialogs.shown[1].text, c.end_text);
    EXPECT_NE(home.app_log().find("KX7-R1 SATA   : Mirror Copy Stopped By User"), std::string::npos);
  }
  EXPECT_EQ(config_text() != config_before, c.recorded);
}

// In the full-copy box Abort is labelled Stop and Ignore Pause; Cancel is the Continue button.
const Answer STOP = press(QMessageBox::Abort), PAUSE = press(QMessageBox::Ignore);

INSTANTIATE_TEST_SUITE_P(
    Cases, StopQuestion,
    ::testing::Values(
        // A stopped copy is not the last image: nothing is recorded.
        StopCase{"FullStop", 0, STOP, {255}, "REBUILD TERMINATED BY USER", true, false},
        // Paused (status 9): the page closes without a message or a record.
        StopCase{"FullPause", 0, PAUSE, {254}, nullptr, true, false},
        StopCase{"FullContinue", 0, press(QMessageBox::Cancel), {}, nullptr, false, false},
        StopCase{"FullEscapeContinues", 0, escape(), {}, nullptr, false, false},
        StopCase{"BlockYes", 1, press(QMessageBox::Yes), {255}, "REBUILD TERMINATED BY USER", true, false},
        StopCase{"BlockEscape", 1, escape(), {}, nullptr, false, false}),
    [](const ::testing::TestParamInfo<StopCase> &info) { return std::string(info.param.name); });

TEST_F(Copy, DriveFailureNamesTheChannelAndRecordsNothing) {
  sim.ctl("copy rate 1");
  KX7Main &w = start();
  click("SyncButton");
  const std::string config_before = config_text();
  // Fails channel 2, which the box, the log and the Array tab below all name.
  sim.ctl("copy fail 2");
  const size_t mark = received_count();
  w.updateImageBackup();
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].caption, "Mirror Failed");
  EXPECT_EQ(dialogs.shown[0].text, "Channel 2 Failed During Rebuild");
  EXPECT_NE(home.app_log().find("Mirror Failed During Rebuild: Channel 2 Failed During Rebuild\n"), std::string::npos);
  bool silenced = false;
  // Any buzzer command the unit carried out ("done") since the poll counts; |= keeps true once one
  // is seen.
  for (const ReceivedBuffer &b : received_since(mark)) silenced |= b.cmd == CMD_BUZZER && b.outcome == "done";
  EXPECT_TRUE(silenced) << "the buzzer is silenced";
  EXPECT_EQ(config_text(), config_before);
  EXPECT_EQ(page(), 0);
  EXPECT_EQ(text("textLabelChl2Drive"), "Failed");
}

// The unit not answering a poll is no end: the window asks again a second
// later and keeps the page.
TEST_F(Copy, UnansweredPollKeepsFollowing) {
  sim.ctl("copy rate 1");
  KX7Main &w = start();
  click("SyncButton");
  // Only this poll's exchange goes unanswered, for a while; the page and the one-second interval
  // must stay.
  sim.ctl("fault noanswer 20 only 4 2");
  w.updateImageBackup();
  EXPECT_EQ(page(), COPY_PAGE);
  EXPECT_TRUE(w.copyInProgress());
  EXPECT_EQ(w.copyTimer()->interval(), 1000);
  EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(Copy, ExitDuringACopyLeavesTheCopyRunning) {
  sim.ctl("copy rate 1");
  KX7Main &w = start();
  click("SyncButton");
  const size_t mark = received_count();
  dialogs.answers = {press(QMessageBox::Yes)};
  // Exit is triggered from inside the event loop; the 10-second shot ends the loop with 99 if the
  // window never does, so exec returning 0 means the exit path closed it.
  QTimer::singleShot(0, &w, [&w] { w.fileExitAction->trigger(); });
  QTimer::singleShot(10000, [] { QCoreApplication::exit(99); });
  EXPECT_EQ(QApplication::exec(), 0);
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].caption, "Confirm Exit");
  EXPECT_TRUE(rebuilds_since(mark).empty());
  // The unit still reports the copy running: exiting sent no stop.
  EXPECT_EQ(sim_field("array_status"), 1);
}

// The LED timer's read: a copy started by another program opens the copy
// page, as one running at start-up does.
TEST_F(Copy, ACopyStartedElsewhereOpensTheCopyPage) {
  sim.ctl("copy rate 1");
  KX7Main &w = start();
  sim.ctl("copy start");
  const size_t mark = received_count();
  // The LED timer's read; called directly, it alone must find the running copy and open the page.
  w.setLEDS();
  EXPECT_EQ(received_count() - mark, 1u) << "the LED read alone";
  EXPECT_EQ(page(), COPY_PAGE);
  EXPECT_TRUE(w.copyInProgress());
  EXPECT_EQ(text("textLabelRebuildTimeRemaining"), "Mirror Backup In Progress");
  // A copy joined from the LED read polls every 2 seconds; the second read below leaves that
  // interval as it was.
  EXPECT_EQ(w.copyTimer()->interval(), 2000);
  w.setLEDS();
  EXPECT_EQ(w.copyTimer()->interval(), 2000) << "a copy followed is not joined again";
}

// Unsaved settings are not thrown away for it: the page opens once they
// are saved or dropped.
TEST_F(Copy, ACopyStartedElsewhereWaitsForUnsavedSettings) {
  sim.ctl("copy rate 1");
  KX7Main &w = start();
  w.MainTabs->setCurrentIndex(gui::TAB_STARTUP);
  choose("comboBoxLogInfo", 0);
  ASSERT_TRUE(w.configModified());
  sim.ctl("copy start");
  // With unsaved edits on the Startup tab the page must not switch yet.
  w.setLEDS();
  EXPECT_EQ(page(), 0);
  EXPECT_EQ(tab(), gui::TAB_STARTUP);
  w.MainTabs->setCurrentIndex(gui::TAB_ARRAY);
  // Leaving for the About page drops the unsaved edits, so the next LED read may open the copy
  // page.
  w.setView(gui::page::about);
  w.setLEDS();
  EXPECT_EQ(page(), COPY_PAGE);
}

// The Array tab and the channel properties follow the unit from the LED
// timer's read, without another exchange.
TEST_F(Copy, TheStatusOnShowFollowsTheUnit) {
  KX7Main &w = start();
  sim.ctl("drive 2 failed");
  size_t mark = received_count();
  w.setLEDS();
  EXPECT_EQ(received_count() - mark, 1u);
  EXPECT_EQ(text("textLabelChl2Drive"), "Failed");
  click("listBoxCh1Header");
  EXPECT_EQ(text("textLabelErrCtr"), "0");
  sim.ctl("drive 1 errors 3 4");
  mark = received_count();
  w.setLEDS();
  EXPECT_EQ(received_count() - mark, 1u);
  // The error counter shows the sum of the two counts the unit reports: 3 + 4 = 7.
  EXPECT_EQ(text("textLabelErrCtr"), "7");
}

// The whole copy from the keyboard, and what a screen reader hears of the
// page: each value, the bar's value and the question.
TEST_F(Copy, KeyboardAndScreenReaderCoverTheCopy) {
  sim.ctl("copy rate 1");
  KX7Main &w = start();
  w.show();
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  QListWidget *sync = widget<QListWidget>("SyncButton");
  sync->setFocus();
  QTest::keyClick(sync, Qt::Key_Return);
  ASSERT_EQ(page(), COPY_PAGE);
  EXPECT_EQ(QApplication::focusWidget(), widget<QWidget>("StopButton")) << "Stop is next for the keyboard";
  // Exactly half the drive, so the bar's accessible value below reads 50.
  sim.ctl("copy set 488386584 976773168");
  w.updateImageBackup();
  for (const char *name : {"textLabelRebuildHeader", "textLabelRebuildTimeRemaining", "textLabelTotalCompleted",
                           "textLabelRebuildTimeElapsed"}) {
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget<QLabel>(name));
    ASSERT_NE(iface, nullptr);
    // Each label's accessible name must match its shown text, and none may be empty.
    EXPECT_EQ(iface->text(QAccessible::Name), text(name)) << name;
    EXPECT_FALSE(text(name).isEmpty()) << name;
  }
  QAccessibleInterface *bar = QAccessible::queryAccessibleInterface(widget<QProgressBar>("progressBarRebuild"));
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->text(QAccessible::Name), "Copy progress");
  ASSERT_NE(bar->valueInterface(), nullptr);
  EXPECT_EQ(bar->valueInterface()->currentValue().toInt(), 50);
  dialogs.answers = {press(QMessageBox::Abort)};
  // Space on the focused widget, the Stop button, answers Abort: the unit stops at once, and the
  // next poll closes the page.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(sim_field("array_status"), 0);
  w.updateImageBackup();
  EXPECT_EQ(page(), 0);
}

}  // namespace
}  // namespace kx7::test
