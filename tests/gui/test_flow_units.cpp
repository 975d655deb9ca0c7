// Pages and flows of the window from hand-made unit states, without a unit:
// the status page and the copy page show what a literal decoded state says,
// the status reads fill and follow the view on show, Save follows the
// settings tabs' edits, the copy flow words what the core's flow decides
// against a scripted unit, and the Stop question's buttons as a real box
// shows them.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QProxyStyle>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "copy-flow.h"
#include "copy-page.h"
#include "copy_script.h"
#include "fake_dialogs.h"
#include "firmware-flow.h"
#include "firmware-page.h"
#include "home.h"
#include "buzzer-tab.h"
#include "logs-menu.h"
#include "raid-unit-tab.h"
#include "save-flow.h"
#include "startup-tab.h"
#include "status-flow.h"
#include "status-page.h"
#include "text.h"

namespace kx7::test {
namespace {

using gui::Button;

// The window as far as a page or a flow sees it. Its record reaches no
// unit; a view's read gives read_result over the zeroed buffers.
class TestHost final : public gui::PageHost {
 public:
  explicit TestHost(FakeDialogs &dialogs) : dialogs_(dialogs) { record_.transport = -1; }
  _kx7info *record() override { return &record_; }
  int readForView(int) override { return read_result; }
  Button ask(const gui::Box &box) override {
    const gui::BusyScope busy = this->busy();
    if (on_ask) on_ask();
    return dialogs_.show(nullptr, box);
  }
  QString openFile(const QString &caption, const QString &dir, const QString &filter) override {
    return dialogs_.open_file(nullptr, caption, dir, filter);
  }
  const QString &productName() const override { return name_; }
  bool debugMode() const override { return false; }
  void setView(gui::page shown, int) override { last_ = static_cast<int>(shown); }
  int lastStack() const override { return last_; }
  bool timerSlotMustWait() const override { return busy_ > 0; }

  int read_result = -1;
  std::function<void()> on_ask;  // while a box is open

 protected:
  int &busyCount() override { return busy_; }

 private:
  FakeDialogs &dialogs_;
  _kx7info record_{};
  QString name_ = QStringLiteral("KX7-R1 SATA   ");
  int last_ = static_cast<int>(gui::page::main_tabs);
  int busy_ = 0;
};

int hue(const QLabel *label) { return label->palette().color(QPalette::WindowText).hue(); }

// The page's tabs have no parent until a window takes them.
struct StatusPageAlone {
  gui::StatusPage page{nullptr};
  std::unique_ptr<QWidget> tabs[3] = {std::unique_ptr<QWidget>(page.arrayTab()),
                                      std::unique_ptr<QWidget>(page.generalTab()),
                                      std::unique_ptr<QWidget>(page.channelPage())};
};

// The mirror's colour follows the verdict on the whole unit: identical bytes
// beside a failed or missing drive are not a healthy mirror. The unit's own
// words stay.
TEST(StatusPageFromState, MirrorColourFollowsTheVerdict) {
  struct Case {
    const char *name;
    bool mirror_mode, identical;
    channel_state ch2;
    const char *text;
    int hue;  // green 120, yellow 60, red 0
  };
  const Case cases[] = {
      {"intact", true, true, channel_state::ok, "DATA IS IDENTICAL", 120},
      {"not identical", true, false, channel_state::ok, "DATA NOT IDENTICAL", 60},
      {"not mirrored", false, false, channel_state::ok, "NOT IN MIRROR MODE", 0},
      {"identical beside a failed drive", true, true, channel_state::failed, "DATA IS IDENTICAL", 0},
      {"identical beside no drive", true, true, channel_state::absent, "DATA IS IDENTICAL", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    StatusPageAlone alone;
    unit_state s = idle();
    s.mirror_mode = c.mirror_mode;
    s.data_identical = c.identical;
    s.mirror_index = !c.mirror_mode ? 0 : c.identical ? 2 : 1;
    s.mirror_status = c.text;
    s.channels[1].state = c.ch2;
    alone.page.showArray(s);
    EXPECT_EQ(alone.page.textLabelMirrorStatus->text(), c.text);
    EXPECT_EQ(hue(alone.page.textLabelMirrorStatus), c.hue);
  }
}

// A failed drive is the one to pull: its header still opens the properties
// that carry its serial number. A missing drive has none to show.
TEST(StatusPageFromState, AFailedChannelStillOpensItsProperties) {
  StatusPageAlone alone;
  unit_state s = idle();
  s.channels[1].state = channel_state::failed;
  s.channels[1].mode = "W/O";
  s.channels[1].model = "Zentra ZS500";
  s.channels[1].serial = "SN-PULL-ME";
  alone.page.showArray(s);
  EXPECT_TRUE(alone.page.listBoxCh2Header->isEnabled());
  EXPECT_EQ(alone.page.textLabelChl2Drive->text(), "Failed");
  EXPECT_EQ(hue(alone.page.textLabelChl2Drive), 0);
  alone.page.showChannel(s, 2);
  EXPECT_EQ(alone.page.textLabelSerNum->text(), "SN-PULL-ME");
  s.channels[1].state = channel_state::absent;
  alone.page.showArray(s);
  EXPECT_FALSE(alone.page.listBoxCh2Header->isEnabled());
  EXPECT_EQ(alone.page.textLabelChl2Drive->text(), "No drive");
}

// The reads behind the status display: each view is filled from its own
// buffer when opened, and a tick's state goes to the view on show only.
TEST(StatusFlowFromStates, FillsTheViewsAndFollowsTheOneOnShow) {
  FakeDialogs dialogs;
  TestHost host(dialogs);
  gui::StatusPage page(nullptr);
  QTabWidget tabs;
  tabs.addTab(page.arrayTab(), QStringLiteral("Array"));
  tabs.addTab(page.generalTab(), QStringLiteral("General"));
  const std::unique_ptr<QWidget> channel_page(page.channelPage());
  std::optional<unit_state> next;
  std::vector<int> subs;
  gui::StatusFlow flow(host, &page, &tabs, [&](int sub, unit_state *s) {
    subs.push_back(sub);
    if (!next) return KX7_BUSY;
    *s = *next;
    return 0;
  });
  unit_state s = idle();
  s.product = "KX7-R1 SATA";
  s.channels[0].model = "Zentra A1";
  s.channels[1].model = "Zentra B2";
  s.channels[1].serial = "SN-B2";
  next = s;
  flow.loadArray();
  flow.loadGeneral();
  flow.openChannel(2);
  EXPECT_EQ(subs, (std::vector<int>{BUFF_ARRAY, BUFF_CONFIG, BUFF_ARRAY}));
  EXPECT_EQ(page.textLabelChl1Drive->text(), "Zentra A1");
  EXPECT_EQ(page.textLabelProductType->text().trimmed(), "KX7-R1 SATA");
  EXPECT_EQ(page.textLabelSerNum->text(), "SN-B2");
  EXPECT_EQ(host.lastStack(), static_cast<int>(gui::page::channel_properties));

  // The properties page follows the channel it was opened for.
  s.channels[1].error_count = 7;
  s.channels[0].model = "Zentra C3";
  flow.follow(s);
  EXPECT_EQ(page.textLabelErrCtr->text(), "7");
  EXPECT_EQ(page.textLabelChl1Drive->text(), "Zentra A1") << "the Array tab is not on show";
  // The Array tab, only while it is the tab on show.
  host.setView(gui::page::main_tabs, gui::TAB_ARRAY);
  flow.follow(s);
  EXPECT_EQ(page.textLabelChl1Drive->text(), "Zentra C3");
  tabs.setCurrentIndex(gui::TAB_GENERAL);
  s.channels[0].model = "Zentra D4";
  flow.follow(s);
  EXPECT_EQ(page.textLabelChl1Drive->text(), "Zentra C3");
  EXPECT_TRUE(dialogs.shown.empty());

  // A unit that does not answer: said over the old values, and the
  // properties page opens all the same.
  next.reset();
  host.setView(gui::page::main_tabs, gui::TAB_ARRAY);
  flow.openChannel(1);
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].caption, host.productName());
  EXPECT_EQ(dialogs.shown[0].text, "Unable to access KX7 unit.");
  EXPECT_EQ(page.textLabelChPropHeader->text(), "Channel 2 Properties");
  EXPECT_EQ(host.lastStack(), static_cast<int>(gui::page::channel_properties));
}

// Save beside its tabs: the Save button follows the user's edits, another
// page drops them, a tab the unit could not fill holds nothing to save,
// and a Save the unit cannot take keeps the edits.
TEST(SaveFlowAlone, FollowsTheEditsAndKeepsThoseNotSaved) {
  TempHome home;
  FakeDialogs dialogs;
  TestHost host(dialogs);
  std::vector<bool> save_shown;
  gui::SaveFlow save(host, [&](bool on) { save_shown.push_back(on); });
  const std::unique_ptr<QWidget> tabs[] = {std::unique_ptr<QWidget>(save.startupTab()),
                                           std::unique_ptr<QWidget>(save.buzzerTab()),
                                           std::unique_ptr<QWidget>(save.raidUnitTab())};
  QComboBox *copy_type = save.startupTab()->comboBoxImageCopyType;
  const auto edit = [&] {
    const int other = (copy_type->currentIndex() + 1) % copy_type->count();
    copy_type->setCurrentIndex(other);
    emit copy_type->activated(other);
  };
  host.read_result = 0;
  save.load();
  EXPECT_EQ(save_shown, std::vector<bool>{false});
  edit();
  EXPECT_TRUE(save.modified());
  EXPECT_EQ(save_shown.back(), true);
  save.dropEdits();
  EXPECT_FALSE(save.modified());

  host.read_result = KX7_BUSY;
  save.load();
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].text, "Unable to access KX7 unit.");
  EXPECT_FALSE(copy_type->isEnabled());
  edit();
  EXPECT_FALSE(save.modified()) << "a tab without the unit's values has nothing to save";

  host.read_result = 0;
  save.load();
  edit();
  dialogs.shown.clear();
  dialogs.answers = {press(QMessageBox::Cancel), press(QMessageBox::Ok)};
  save.save();
  EXPECT_EQ(dialogs.shown.size(), 1u) << "Cancel writes nothing";
  save.save();
  ASSERT_EQ(dialogs.shown.size(), 3u);
  EXPECT_EQ(dialogs.shown[2].text, "Unable to Read Current Configuration.");
  EXPECT_TRUE(save.modified());
  EXPECT_EQ(save_shown.back(), true);
}

TEST(CopyPageFromState, ShowsOnePollOfTheCopy) {
  gui::CopyPage page;
  unit_state s = running(250000000, 976773168);
  s.source_channel = 2;
  s.target_channel = 1;
  page.startFollowing();
  page.showProgress(s, get_copy_time_left(60, 3720, 60), 80);
  EXPECT_EQ(page.textLabelRebuildHeader->text(), "Performing Mirror Imaging from Ch 2 to Ch 1");
  EXPECT_EQ(page.progressBarRebuild->value(), 25);
  EXPECT_EQ(page.textLabelTotalCompleted->text(), "128.0 GB Completed out of 500.1 GB (80% of total capacity)");
  EXPECT_EQ(page.textLabelRebuildTimeRemaining->text(), "  - Time Reamaining... 1 Hour 1 Minute");
  EXPECT_EQ(page.textLabelRebuildTimeElapsed->text(), "  - Time Elapsed... 0:00");
}

class CopyFlowFromStates : public ::testing::Test {
 protected:
  CopyFlowFromStates() {
    gui::CopyFlow::Window window;
    window.copy_type_shown = [this] { return copy_type; };
    window.percent_shown = [] { return 100; };
    window.record_last_image = [this] { ++recorded; };
    flow = std::make_unique<gui::CopyFlow>(host, &page, std::move(window), &unit);
  }
  ~CopyFlowFromStates() override { EXPECT_TRUE(dialogs.answers.empty()) << "scripted answers left unused"; }

  // Sync on a healthy unit; the copy runs and is followed.
  void sync_and_follow() {
    unit.reads = {idle(), running(0, 100)};
    unit.results = {0};
    flow->sync();
    ASSERT_TRUE(flow->copyInProgress());
    unit.sent.clear();
  }

  TempHome home;
  FakeDialogs dialogs;
  TestHost host{dialogs};
  gui::CopyPage page;
  ScriptedUnit unit;
  int copy_type = 0;
  int recorded = 0;
  std::unique_ptr<gui::CopyFlow> flow;
};

TEST_F(CopyFlowFromStates, SyncRefusedBesideAFailedDriveNamesIt) {
  unit_state s = idle();
  s.channels[1].state = channel_state::failed;
  unit.reads = {s};
  unit.results = {-1};
  flow->sync();
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].text,
            "Error copying active to non-active.\n\nChannel 2 Failed: a copy needs a working drive on both channels.");
  EXPECT_FALSE(flow->copyInProgress());
  EXPECT_EQ(host.lastStack(), static_cast<int>(gui::page::main_tabs));
}

// The end is judged by how the copy ended: a stop the unit refused leaves
// a copy that then completes a completed copy, recorded as the last image.
TEST_F(CopyFlowFromStates, AStopTheUnitRefusedIsNoStop) {
  sync_and_follow();
  dialogs.answers = {press(QMessageBox::Abort)};
  unit.results = {-1};
  flow->stop();
  EXPECT_EQ(unit.sent, std::vector<int>{RBLD_STOP});
  unit.reads = {ended(astat::REBUILD_COMPLETED, true)};
  flow->updateImageBackup();
  ASSERT_EQ(dialogs.shown.size(), 2u);
  EXPECT_EQ(dialogs.shown[1].caption, "Mirror Copy Completed");
  EXPECT_EQ(recorded, 1);
  EXPECT_EQ(host.lastStack(), static_cast<int>(gui::page::main_tabs));
}

// Only a completed copy is the last image: a stopped one says so and
// records nothing, whatever the data bytes say.
TEST_F(CopyFlowFromStates, AStoppedCopyIsNoLastImage) {
  for (bool identical : {false, true}) {
    SCOPED_TRACE(identical);
    dialogs.shown.clear();
    sync_and_follow();
    dialogs.answers = {press(QMessageBox::Abort)};
    unit.results = {0};
    flow->stop();
    unit.reads = {ended(astat::IDLE, identical)};
    flow->updateImageBackup();
    ASSERT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(dialogs.shown[1].text, "REBUILD TERMINATED BY USER");
    EXPECT_EQ(recorded, 0);
  }
}

TEST_F(CopyFlowFromStates, PollsFollowTheScriptedCopy) {
  sync_and_follow();
  EXPECT_EQ(host.lastStack(), static_cast<int>(gui::page::copy));
  EXPECT_EQ(flow->copyTimer()->interval(), gui::CopyFlow::COPY_FIRST_POLL_MS);
  unit.reads = {NO_ANSWER, running(50, 100), ended(9, false)};
  flow->updateImageBackup();
  EXPECT_TRUE(flow->copyInProgress()) << "no answer is no end";
  flow->updateImageBackup();
  EXPECT_EQ(page.progressBarRebuild->value(), 50);
  EXPECT_EQ(flow->copyTimer()->interval(), gui::CopyFlow::COPY_POLL_MS);
  flow->updateImageBackup();  // paused: the page closes without a word or a record
  EXPECT_TRUE(dialogs.shown.empty());
  EXPECT_FALSE(flow->copyInProgress());
  EXPECT_EQ(recorded, 0);
}

// The start-up's offer of a copy: only for drives that are not a mirror
// that holds; Yes starts the copy, No sends nothing.
TEST_F(CopyFlowFromStates, OffersACopyOnlyForDrivesThatDiffer) {
  unit_state intact = idle();
  intact.data_identical = true;
  unit_state not_mirrored = intact;
  not_mirrored.mirror_mode = false;
  struct Case {
    const char *name;
    std::optional<unit_state> read;
    std::optional<Button> answer;  // none: not asked
  };
  const Case cases[] = {
      {"intact", intact, std::nullopt},
      {"unreadable", NO_ANSWER, std::nullopt},
      {"not identical", idle(), QMessageBox::No},
      {"not mirrored", not_mirrored, QMessageBox::Yes},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    dialogs.shown.clear();
    unit.reads = {c.read};
    if (c.answer) dialogs.answers = {press(*c.answer)};
    if (c.answer == QMessageBox::Yes) {
      unit.reads.insert(unit.reads.end(), {idle(), running(0, 100)});
      unit.results = {0};
    }
    flow->checkMirrorBroken();
    ASSERT_EQ(dialogs.shown.size(), c.answer ? 1u : 0u);
    if (c.answer) {
      EXPECT_EQ(dialogs.shown[0].caption, "Mirror Drives");
    }
    EXPECT_EQ(unit.sent, c.answer == QMessageBox::Yes ? std::vector<int>{RBLD_START} : std::vector<int>{});
    EXPECT_EQ(flow->copyInProgress(), c.answer == QMessageBox::Yes);
  }
}

// The check waits while a box is open, then runs.
TEST_F(CopyFlowFromStates, TheStartUpCheckWaitsForABox) {
  unit_state intact = idle();
  intact.data_identical = true;
  unit.reads = {intact};
  {
    const gui::BusyScope busy = host.busy();
    flow->atStartUp(false);
    QTest::qWait(3 * gui::CopyFlow::MIRROR_CHECK_MS);
    EXPECT_EQ(unit.reads.size(), 1u);
  }
  EXPECT_TRUE(QTest::qWaitFor([this] { return unit.reads.empty(); }, 5000));
  EXPECT_TRUE(dialogs.shown.empty());
}

// A copy found running, at start-up or started elsewhere, is followed once.
TEST_F(CopyFlowFromStates, JoinsARunningCopyOnce) {
  EXPECT_FALSE(flow->joinStartedElsewhere(idle()));
  EXPECT_TRUE(flow->joinStartedElsewhere(running(10, 100)));
  EXPECT_TRUE(flow->copyInProgress());
  EXPECT_EQ(host.lastStack(), static_cast<int>(gui::page::copy));
  EXPECT_EQ(page.textLabelRebuildTimeRemaining->text(), "Mirror Backup In Progress");
  EXPECT_EQ(flow->copyTimer()->interval(), gui::CopyFlow::COPY_JOINED_FIRST_POLL_MS);
  EXPECT_FALSE(flow->joinStartedElsewhere(running(20, 100)));
  EXPECT_TRUE(unit.sent.empty());
}

// Leaving the program never stops the copy; while one is followed it asks.
TEST_F(CopyFlowFromStates, ExitAsksOnlyWhileACopyIsFollowed) {
  EXPECT_TRUE(flow->exitConfirmed());
  EXPECT_TRUE(dialogs.shown.empty());
  sync_and_follow();
  dialogs.shown.clear();
  dialogs.answers = {press(QMessageBox::No), escape(), press(QMessageBox::Yes)};
  EXPECT_FALSE(flow->exitConfirmed());
  EXPECT_FALSE(flow->exitConfirmed());
  EXPECT_TRUE(flow->exitConfirmed());
  ASSERT_EQ(dialogs.shown.size(), 3u);
  EXPECT_EQ(dialogs.shown[0].caption, "Confirm Exit");
  EXPECT_EQ(dialogs.shown[0].text,
            "A Mirror Copy is in progress.\nClosing this program will NOT abort the Background Copy.\nExit now?");
  EXPECT_TRUE(unit.sent.empty());
}

// The firmware flow's checks before any file is offered: each says why and
// leaves the firmware page, nothing sent, no LED timer touched.
TEST(FirmwareFlowFromStates, RefusesBeforeAnyFile) {
  struct Case {
    const char *name;
    std::optional<unit_state> read;
    const char *caption, *text;
  };
  const Case cases[] = {
      {"unreadable", NO_ANSWER, "KX7-R1 SATA   ", "Unable to access KX7 unit."},
      {"copy running", running(10, 100), "Firmware Upgrade",
       "You must stop background copy operation before performing Firmware Upgrade."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    FakeDialogs dialogs;
    TestHost host(dialogs);
    gui::FirmwarePage page;
    int led_calls = 0;
    gui::FirmwareFlow flow(host, &page, [&](bool) { ++led_calls; }, [&c](unit_state *s) {
      if (!c.read) return KX7_BUSY;
      *s = *c.read;
      return 0;
    });
    flow.run();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].caption, c.caption);
    EXPECT_EQ(dialogs.shown[0].text, c.text);
    EXPECT_TRUE(dialogs.file_dialogs.empty());
    EXPECT_EQ(led_calls, 0);
    EXPECT_EQ(flow.state(), gui::FW_NONE);
    EXPECT_EQ(host.lastStack(), static_cast<int>(gui::page::main_tabs));
  }
}

// While an upgrade runs the program does not end: the box says so, the
// upgrade's steps wait while it is open, and its state comes back after.
TEST(FirmwareFlowFromStates, AnUpgradeHoldsTheExit) {
  FakeDialogs dialogs;
  TestHost host(dialogs);
  gui::FirmwarePage page;
  gui::FirmwareFlow flow(host, &page, [](bool) {}, [](unit_state *) { return KX7_BUSY; });
  EXPECT_FALSE(flow.holdsExit());
  EXPECT_TRUE(dialogs.shown.empty());
  flow.setState(gui::FW_PROGRAMMING);
  int state_in_box = -1;
  host.on_ask = [&] { state_in_box = flow.state(); };
  EXPECT_TRUE(flow.holdsExit());
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].caption, host.productName());
  EXPECT_EQ(dialogs.shown[0].text,
            "A firmware upgrade is in progress.\nYou must first cancel or finish\nthe firmware upgrade before closing "
            "this program.");
  EXPECT_EQ(state_in_box, gui::FW_DIALOG_OPEN);
  EXPECT_EQ(flow.state(), gui::FW_PROGRAMMING);
}

// The one slot every Logs entry comes to: clearing asks first, and only
// Ok empties the file.
TEST(LogsMenuAlone, ClearAsksBeforeItEmptiesTheLog) {
  TempHome home;
  write_text_file(home.app_log_path(), "an entry\n");
  FakeDialogs dialogs;
  TestHost host(dialogs);
  QWidget window;
  gui::LogsMenu logs(host, &window);
  dialogs.answers = {press(QMessageBox::Cancel), press(QMessageBox::Ok)};
  logs.run(LOG_APPLICATION, gui::log_action::clear);
  EXPECT_EQ(home.app_log(), "an entry\n");
  logs.run(LOG_APPLICATION, gui::log_action::clear);
  EXPECT_EQ(home.app_log().find("an entry"), std::string::npos);
  EXPECT_EQ(home.app_log().rfind("Log Cleared at ", 0), 0u) << home.app_log();
  ASSERT_EQ(dialogs.shown.size(), 2u);
  EXPECT_EQ(dialogs.shown[0].caption, "Clear Log");
}

// Buttons that carry words of their own carry no standard icon: "Continue"
// is no Cancel.
TEST(RealBox, WordedButtonsCarryNoStandardIcon) {
  class IconStyle : public QProxyStyle {
   public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *data) const override {
      if (hint == SH_DialogButtonBox_ButtonsHaveIcons) return 1;
      return QProxyStyle::styleHint(hint, option, widget, data);
    }
  };
  QStyle *before = QApplication::style();
  const QString before_name = before->name();
  QApplication::setStyle(new IconStyle);
  bool cancel_icon = true, stop_seen = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    poll.stop();
    QAbstractButton *cont = box->button(QMessageBox::Cancel);
    QAbstractButton *stop = box->button(QMessageBox::Abort);
    stop_seen = stop != nullptr && stop->text() == "Stop";
    cancel_icon = cont == nullptr || !cont->icon().isNull();
    box->button(QMessageBox::Cancel)->click();
  });
  poll.start(20);
  gui::QtDialogs real;
  const Button answer = real.show(nullptr, {QMessageBox::Question, QStringLiteral("Sync Data"), QStringLiteral("?"),
                                            QMessageBox::Abort | QMessageBox::Cancel, QMessageBox::Cancel,
                                            QMessageBox::Cancel,
                                            {{QMessageBox::Abort, QStringLiteral("Stop")},
                                             {QMessageBox::Cancel, QStringLiteral("Continue")}}});
  QApplication::setStyle(before_name);
  EXPECT_EQ(answer, QMessageBox::Cancel);
  EXPECT_TRUE(stop_seen);
  EXPECT_FALSE(cancel_icon);
}

}  // namespace
}  // namespace kx7::test
