// The Startup, Buzzer and Raid Unit tabs: modified tracking, Save, restores.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <set>

#include "link/field-map.h"
#include "gui_fixture.h"

extern char **environ;

namespace kx7::test {
namespace {

class ConfigTabs : public GuiTest {
 protected:
  // The configuration bytes kx7sim received in its last write.
  std::vector<uint8_t> last_written_config() {
    const auto writes = config_writes(sim.received());
    if (writes.empty()) return {};
    const auto bytes = sim.received_bytes(writes.back().index);
    return {bytes.begin() + DATA_OFFSET, bytes.begin() + DATA_OFFSET + DATA_SIZE};
  }
  std::vector<uint8_t> unit_config() {
    std::istringstream hex(sim.ctl("get config 0 512"));
    std::vector<uint8_t> out;
    std::string tok;
    while (hex >> tok) out.push_back(static_cast<uint8_t>(std::stoul(tok, nullptr, 16)));
    return out;
  }
};

TEST_F(ConfigTabs, SaveWritesExactlyTheChangedFields) {
  KX7Main &w = start();
  const std::vector<uint8_t> before = unit_config();
  window->MainTabs->setCurrentIndex(3);
  choose("comboBoxBeepOnTime", 3);                // 10 Seconds
  choose("textLabelTimeBuzzerOffAtStart", 0);     // Disabled
  window->MainTabs->setCurrentIndex(2);
  choose("comboBoxSerPortBaudRate", 0);           // 9600
  window->MainTabs->setCurrentIndex(4);
  widget<QSpinBox>("spinBoxRejectCountLevel")->setValue(77);
  EXPECT_TRUE(w.configModified());
  EXPECT_EQ(image_of("SaveButton"), "SaveOff.gif");
  dialogs.answers = {press(QMessageBox::Ok)};
  const size_t mark = received_count();
  click("SaveButton");
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].caption, "Configuration Settings Have Been Modified");
  EXPECT_EQ(dialogs.shown[0].text, "Save Modified Configuration?");
  EXPECT_EQ(dialogs.shown[0].escape_button, QMessageBox::Cancel);
  const auto sent = received_since(mark);
  ASSERT_EQ(sent.size(), 3u);  // read, write, read back
  EXPECT_EQ(sent[0].cmd, CMD_READ_BUFFER);
  EXPECT_EQ(sent[1].cmd, CMD_WRITE_BUFFER);
  EXPECT_EQ(sent[2].cmd, CMD_READ_BUFFER);
  std::vector<uint8_t> expected = before;
  expected[cfg::BEEP_ON_TIME] = 3;
  expected[cfg::BUZZER_OFF_TIME] = 0;
  expected[cfg::BUZZER_OFF_TIME + 1] = 0;
  expected[cfg::BAUD_RATE] = 0;
  expected[cfg::REJECT_COUNT] = 77;
  EXPECT_EQ(last_written_config(), expected);
  EXPECT_EQ(unit_config(), expected);
  EXPECT_FALSE(w.configModified());
  EXPECT_EQ(image_of("SaveButton"), "SaveGrey.gif");
  EXPECT_NE(home.app_log().find(": KX7App Save: Settings baud_rate=9600, buzzer_off_at_start=0m, beep_on_time=10, "
                                "reject_count=77: written\n"),
            std::string::npos)
      << home.app_log();
}

TEST_F(ConfigTabs, TimeOffOneMinuteIsStoredAs60000AndReadBack) {
  sim.ctl("field buzzer_off_time 0");
  start();
  EXPECT_EQ(widget<QComboBox>("textLabelTimeBuzzerOffAtStart")->currentText(), "Disabled");
  choose("textLabelTimeBuzzerOffAtStart", 1);
  dialogs.answers = {press(QMessageBox::Ok)};
  click("SaveButton");
  const auto written = last_written_config();
  ASSERT_FALSE(written.empty());
  EXPECT_EQ(written[cfg::BUZZER_OFF_TIME], 0x60);
  EXPECT_EQ(written[cfg::BUZZER_OFF_TIME + 1], 0xEA);
}

struct TimeOffCase {
  int stored_ms;
  const char *shown;
};

class TimeOffTable : public ConfigTabs, public ::testing::WithParamInterface<TimeOffCase> {};

TEST_P(TimeOffTable, StoredMillisecondsShowAsMinutes) {
  sim.ctl("field buzzer_off_time " + std::to_string(GetParam().stored_ms));
  start();
  EXPECT_EQ(widget<QComboBox>("textLabelTimeBuzzerOffAtStart")->currentText(), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Values, TimeOffTable,
                         ::testing::Values(TimeOffCase{0, "Disabled"}, TimeOffCase{59999, "Disabled"},
                                           TimeOffCase{60000, "1 Minute"}, TimeOffCase{65535, "1 Minute"},
                                           // 2 and 6 minutes do not fit 16 bits: what is
                                           // stored for them reads back as the choice.
                                           TimeOffCase{54464, "2 Minutes"}, TimeOffCase{32320, "6 Minutes"},
                                           TimeOffCase{54465, "Disabled"}));

TEST_F(ConfigTabs, CancelKeepsTheEditsAndLeavingThePageDropsThem) {
  KX7Main &w = start();
  choose("comboBoxLogInfo", 0);
  dialogs.answers = {press(QMessageBox::Cancel)};
  click("SaveButton");
  EXPECT_TRUE(config_writes(sim.received()).empty());
  EXPECT_TRUE(w.configModified());
  EXPECT_EQ(image_of("SaveButton"), "SaveOff.gif");
  w.helpAbout_PlevixAction->trigger();
  EXPECT_EQ(page(), 2);
  EXPECT_FALSE(w.configModified());
  click("MainButton");
  EXPECT_EQ(widget<QComboBox>("comboBoxLogInfo")->currentText(), "Enabled");  // reloaded from the unit
  EXPECT_EQ(image_of("SaveButton"), "SaveGrey.gif");
  EXPECT_TRUE(config_writes(sim.received()).empty());
}

TEST_F(ConfigTabs, SwitchingTabsKeepsTheEdits) {
  KX7Main &w = start();
  choose("comboBoxLazyDriveExtraDelay", 4);
  window->MainTabs->setCurrentIndex(0);
  window->MainTabs->setCurrentIndex(2);
  EXPECT_TRUE(w.configModified());
  EXPECT_EQ(widget<QComboBox>("comboBoxLazyDriveExtraDelay")->currentText(), "4 Seconds");
}

TEST_F(ConfigTabs, SaveReadFailureWritesNothingAndKeepsTheFlag) {
  KX7Main &w = start();
  choose("comboBoxLogInfo", 0);
  sim.ctl("fault refuse 5 1 only 4 0");
  dialogs.answers = {press(QMessageBox::Ok)};
  click("SaveButton");
  ASSERT_EQ(dialogs.shown.size(), 2u);
  EXPECT_EQ(dialogs.shown[1].text, "Unable to Read Current Configuration.");
  EXPECT_TRUE(config_writes(sim.received()).empty());
  EXPECT_TRUE(w.configModified());
}

TEST_F(ConfigTabs, SaveWriteFailureWarnsAndKeepsTheFlag) {
  KX7Main &w = start();
  choose("comboBoxLogInfo", 0);
  sim.ctl("fault refuse 5 1 only 5 0");
  dialogs.answers = {press(QMessageBox::Ok)};
  click("SaveButton");
  ASSERT_EQ(dialogs.shown.size(), 2u);
  EXPECT_EQ(dialogs.shown[1].text, "Unable to Write Configuration to KX7.");
  EXPECT_EQ(sim_field("hw_logs"), 1);
  EXPECT_TRUE(w.configModified());
}

TEST_F(ConfigTabs, UnofferedStoredValueIsKeptBySave) {
  sim.ctl("field lazy_delay 42");
  start();
  EXPECT_EQ(widget<QComboBox>("comboBoxLazyDriveExtraDelay")->currentIndex(), -1);
  choose("comboBoxLogInfo", 0);
  dialogs.answers = {press(QMessageBox::Ok)};
  click("SaveButton");
  EXPECT_EQ(sim_field("lazy_delay"), 42);
  EXPECT_EQ(sim_field("hw_logs"), 0);
}

// Save writes over what the unit holds at that moment: a setting another
// program changed meanwhile is kept, and a stored value the field's range
// does not hold is shown as it is and never clamped into the write.
TEST_F(ConfigTabs, SaveChangesOnlyTheFieldTheUserChanged) {
  sim.ctl("field reject_count 200");
  start();
  QSpinBox *reject = widget<QSpinBox>("spinBoxRejectCountLevel");
  EXPECT_EQ(reject->text(), "200");
  EXPECT_TRUE(reject->isEnabled());
  sim.ctl("field baud_rate 0");  // another program's change
  std::vector<uint8_t> expected = unit_config();
  window->MainTabs->setCurrentIndex(3);
  choose("comboBoxBeepOnTime", 3);
  dialogs.answers = {press(QMessageBox::Ok)};
  click("SaveButton");
  expected[cfg::BEEP_ON_TIME] = 3;
  EXPECT_EQ(last_written_config(), expected);
  EXPECT_EQ(sim_field("reject_count"), 200);
  // Stepped into its range, the value is the user's and is written.
  reject->stepBy(1);
  EXPECT_EQ(reject->value(), 1);
  dialogs.answers = {press(QMessageBox::Ok)};
  click("SaveButton");
  expected[cfg::REJECT_COUNT] = 1;
  EXPECT_EQ(last_written_config(), expected);
}

// Tabs the unit could not fill hold none of its values: nothing of them
// can be changed or saved until they are filled again.
TEST_F(ConfigTabs, TabsThatFailedToLoadSaveNothingOfTheirs) {
  // The first view shows the search's configuration unless the start must
  // read it again: here to set the copy percentage back, refused, as is the
  // read that fills the tabs.
  sim.ctl("field copy_percent 50");
  start([this] { sim.ctl("fault refuse 5 2 only 4 0"); });
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].text, "Unable to access KX7 unit.");
  for (const char *name : {"comboBoxBeepOnTime", "comboBoxSerPortBaudRate"}) {
    EXPECT_FALSE(widget<QComboBox>(name)->isEnabled()) << name;
    EXPECT_EQ(widget<QComboBox>(name)->currentIndex(), -1) << name;
  }
  EXPECT_FALSE(widget<QSpinBox>("spinBoxRejectCountLevel")->isEnabled());
  choose("comboBoxBeepOnTime", 3);
  EXPECT_FALSE(window->configModified());
  EXPECT_EQ(image_of("SaveButton"), "SaveGrey.gif");
  // Filled again when the page comes back; then one change is one field.
  window->helpAbout_PlevixAction->trigger();
  click("MainButton");
  std::vector<uint8_t> expected = unit_config();
  choose("comboBoxBeepOnTime", 3);
  dialogs.answers = {press(QMessageBox::Ok)};
  click("SaveButton");
  expected[cfg::BEEP_ON_TIME] = 3;
  EXPECT_EQ(last_written_config(), expected);
}

// A tab reset to the factory's values drops its edits; when it cannot be
// filled again, Save must not put its old values back.
TEST_F(ConfigTabs, FailedRefillAfterRestoreCannotPutOldValuesBack) {
  start();
  choose("comboBoxBeepOnTime", 3);
  widget<QSpinBox>("spinBoxRejectCountLevel")->setValue(77);
  sim.ctl("field buzzer_mode 0");  // not the factory's
  dialogs.answers = {press(QMessageBox::Yes)};
  window->MainTabs->setCurrentIndex(3);
  sim.ctl("fault refuse 5 1 only 4 0");  // the refill's read
  QTest::mouseClick(widget<QPushButton>("RestoreBuzzerDefaultsButton"), Qt::LeftButton);
  EXPECT_EQ(sim_field("buzzer_mode"), 2);
  EXPECT_FALSE(widget<QComboBox>("comboBoxBeepOnTime")->isEnabled());
  EXPECT_TRUE(window->configModified()) << "the Raid Unit tab's change is still there";
  std::vector<uint8_t> expected = unit_config();
  dialogs.answers = {press(QMessageBox::Ok)};
  click("SaveButton");
  expected[cfg::REJECT_COUNT] = 77;
  EXPECT_EQ(last_written_config(), expected);
  EXPECT_EQ(sim_field("beep_on_time"), 0);
}

// A write the unit never answered may or may not have been carried out:
// Save reads the unit again and reports success only if it shows the change.
TEST_F(ConfigTabs, UnansweredWriteSucceedsOnlyWhenTheUnitShowsTheChange) {
  KX7Main &w = start();
  choose("comboBoxLogInfo", 0);
  for (const bool shown : {false, true}) {
    SCOPED_TRACE(shown ? "the unit holds the change" : "the unit does not");
    if (shown) sim.ctl("field hw_logs 0");  // as if the write had been carried out
    sim.ctl("fault noanswer 0 only 5 0");
    dialogs.shown.clear();
    dialogs.answers = {press(QMessageBox::Ok)};
    click("SaveButton");
    sim.ctl("fault clear");
    ASSERT_EQ(dialogs.shown.size(), shown ? 1u : 2u);
    if (!shown) {
      EXPECT_EQ(dialogs.shown[1].text, "Unable to Write Configuration to KX7.");
    }
    EXPECT_EQ(w.configModified(), !shown);
    EXPECT_EQ(image_of("SaveButton"), shown ? "SaveGrey.gif" : "SaveOff.gif");
  }
}

TEST_F(ConfigTabs, CopyTypeRowFollowsTheChoice) {
  std::ofstream(home.data_dir() + "/Debug.txt") << "";
  start();
  QSpinBox *percent = widget<QSpinBox>("spinBoxPercentCopy");
  EXPECT_TRUE(percent->isEnabled());
  choose("comboBoxImageCopyType", 1);
  EXPECT_FALSE(percent->isEnabled());
  EXPECT_EQ(widget<QLabel>("textLabelPercentCopyHeader")->palette().color(QPalette::WindowText), QColor(Qt::lightGray));
  choose("comboBoxImageCopyType", 0);
  EXPECT_TRUE(percent->isEnabled());
  EXPECT_EQ(widget<QLabel>("textLabelPercentCopyHeader")->palette().color(QPalette::WindowText), QColor(0, 0, 103));
}

TEST_F(ConfigTabs, FullCopyTypeOutsideDebugModeKeepsThePercentageLocked) {
  start();
  choose("comboBoxImageCopyType", 0);
  EXPECT_FALSE(widget<QSpinBox>("spinBoxPercentCopy")->isEnabled());
}

struct GigsCase {
  int percent;
  const char *text;
};

class GigsTable : public ConfigTabs, public ::testing::WithParamInterface<GigsCase> {};

TEST_P(GigsTable, PercentageGivesTheTotalCopySize) {
  std::ofstream(home.data_dir() + "/Debug.txt") << "";
  start();
  widget<QSpinBox>("spinBoxPercentCopy")->setValue(GetParam().percent == 50 ? 51 : 50);
  widget<QSpinBox>("spinBoxPercentCopy")->setValue(GetParam().percent);
  EXPECT_EQ(text("textLabelTotalCopySize"), GetParam().text);
  EXPECT_TRUE(window->configModified());
}

INSTANTIATE_TEST_SUITE_P(Percent, GigsTable,
                         ::testing::Values(GigsCase{100, "500.1 GB"}, GigsCase{50, "250.1 GB"},
                                           GigsCase{1, "5.0 GB"}));

// The copy percentage is 1 to 100, and a stored 0 means the whole drive: it
// shows as 100, start-up leaves it alone, and Save keeps it.
TEST_F(ConfigTabs, StoredZeroPercentageShowsAsHundredAndIsKept) {
  for (const bool debug : {false, true}) {
    SCOPED_TRACE(debug ? "debug mode" : "outside debug mode");
    if (debug) std::ofstream(home.data_dir() + "/Debug.txt") << "";
    sim.ctl("field copy_percent 0");
    start();
    QSpinBox *percent = widget<QSpinBox>("spinBoxPercentCopy");
    EXPECT_EQ(percent->minimum(), 1);
    EXPECT_EQ(percent->maximum(), 100);
    EXPECT_EQ(percent->value(), 100);
    EXPECT_EQ(text("textLabelTotalCopySize"), "500.1 GB");
    EXPECT_EQ(widget<QSpinBox>("spinBoxRejectCountLevel")->minimum(), 1);
    choose("comboBoxLogInfo", 0);
    dialogs.answers = {press(QMessageBox::Ok)};
    click("SaveButton");
    EXPECT_EQ(sim_field("copy_percent"), 0);
    EXPECT_EQ(sim_field("hw_logs"), 0);
    window.reset();
    sim.ctl("field hw_logs 1");
  }
}

TEST_F(ConfigTabs, TotalCopySizeKeepsItsTextWhenTheArrayCannotBeRead) {
  std::ofstream(home.data_dir() + "/Debug.txt") << "";
  start();
  sim.ctl("fault refuse 5 1 only 4 2");
  widget<QSpinBox>("spinBoxPercentCopy")->setValue(10);
  EXPECT_EQ(text("textLabelTotalCopySize"), "500.1 GB");
  EXPECT_TRUE(dialogs.shown.empty());
}

// Restores: Yes sends the group's command and refills; No and Escape send nothing.
struct RestoreCase {
  const char *name;
  int tab;               // -1: the Tools menu action
  const char *button;
  int group;
  const char *question;
};

class Restore : public ConfigTabs,
                public ::testing::WithParamInterface<std::tuple<RestoreCase, int /*0 yes, 1 no, 2 escape*/>> {
 protected:
  void trigger(const RestoreCase &c) {
    if (c.tab < 0) {
      window->toolsRestore_All_Factory_DefaultsAction->trigger();
      return;
    }
    window->MainTabs->setCurrentIndex(c.tab);
    QTest::mouseClick(widget<QPushButton>(c.button), Qt::LeftButton);
  }
};

TEST_P(Restore, AnswersDecideWhetherTheUnitIsReset) {
  const auto &[c, how] = GetParam();
  sim.ctl("field baud_rate 0");        // start-up group
  sim.ctl("field buzzer_mode 0");      // buzzer group
  sim.ctl("field reject_count 9");     // RAID-unit group
  start();
  dialogs.answers = {how == 0 ? press(QMessageBox::Yes) : how == 1 ? press(QMessageBox::No) : escape()};
  const size_t mark = received_count();
  trigger(c);
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].caption, "Restore Factory Defaults");
  EXPECT_EQ(dialogs.shown[0].text, c.question);
  EXPECT_EQ(dialogs.shown[0].default_button, QMessageBox::No);
  std::vector<ReceivedBuffer> resets;
  for (const ReceivedBuffer &b : received_since(mark))
    if (b.cmd == CMD_FACTORY_DEFAULTS) resets.push_back(b);
  if (how != 0) {
    EXPECT_TRUE(resets.empty());
    EXPECT_EQ(sim_field("baud_rate"), 0);
    EXPECT_EQ(sim_field("reject_count"), 9);
    return;
  }
  ASSERT_EQ(resets.size(), 1u);
  EXPECT_EQ(resets[0].sub, c.group);
  const bool all = c.group == DEFAULTS_ALL;
  // The widgets show the unit's new values.
  if (all || c.group == DEFAULTS_STARTUP) {
    EXPECT_EQ(widget<QComboBox>("comboBoxSerPortBaudRate")->currentText(), "38400");
  }
  if (all || c.group == DEFAULTS_BUZZER) {
    EXPECT_EQ(widget<QComboBox>("comboBoxBuzzerModeCtr")->currentText(), "Beep On/Off");
  }
  if (all || c.group == DEFAULTS_RAID_UNIT) {
    EXPECT_EQ(widget<QSpinBox>("spinBoxRejectCountLevel")->value(), 50);
  }
  if (all) {
    EXPECT_FALSE(window->configModified());
    EXPECT_EQ(image_of("SaveButton"), "SaveGrey.gif");
  }
}

std::string restore_case_name(const ::testing::TestParamInfo<std::tuple<RestoreCase, int>> &info) {
  static const char *const how[] = {"Yes", "No", "Escape"};
  return std::string(std::get<0>(info.param).name) + how[std::get<1>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(
    Groups, Restore,
    ::testing::Combine(
        ::testing::Values(
            RestoreCase{"All", -1, nullptr, DEFAULTS_ALL, "Do you want to restore all of the default Factory settings?"},
            RestoreCase{"Startup", 2, "RestoreStartupDefaultsButton", DEFAULTS_STARTUP,
                        "Do you want to restore the default Startup settings?"},
            RestoreCase{"Buzzer", 3, "RestoreBuzzerDefaultsButton", DEFAULTS_BUZZER,
                        "Do you want to restore the default Buzzer settings?"},
            RestoreCase{"RaidUnit", 4, "RestoreRaidUnitDefaultsButton", DEFAULTS_RAID_UNIT,
                        "Do you want to restore the default Raid Unit settings?"}),
        ::testing::Values(0, 1, 2)),
    restore_case_name);

TEST_F(ConfigTabs, RefusedRestoreWarnsWithTheGroupsText) {
  start();
  sim.ctl("fault refuse 5 1 only 10");
  dialogs.answers = {press(QMessageBox::Yes)};
  window->MainTabs->setCurrentIndex(3);
  QTest::mouseClick(widget<QPushButton>("RestoreBuzzerDefaultsButton"), Qt::LeftButton);
  ASSERT_EQ(dialogs.shown.size(), 2u);
  EXPECT_EQ(dialogs.shown[1].caption, "Restore Factory Defaults");
  EXPECT_EQ(dialogs.shown[1].text, "Unable to reset default Buzzer settings.");
}

// A script on the same machine, started while Save is used again and
// again: kx7-console --set of the reject count, one call after another.
class SettingScript {
 public:
  explicit SettingScript(const std::vector<int> &values) {
    std::string loop = "for v in";
    for (const int v : values) loop += " " + std::to_string(v);
    loop += "; do \"$0\" --set reject_count=$v || exit 1; done";
    const char *argv[] = {"sh", "-c", loop.c_str(), KX7_CONSOLE_PATH, nullptr};
    if (posix_spawn(&pid_, "/bin/sh", nullptr, nullptr, const_cast<char **>(argv), environ) != 0) pid_ = -1;
  }
  ~SettingScript() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  SettingScript(const SettingScript &) = delete;
  SettingScript &operator=(const SettingScript &) = delete;
  bool started() const { return pid_ > 0; }
  // Whether it is still running; once ended, status holds its wait status.
  bool running() {
    if (pid_ <= 0) return false;
    if (waitpid(pid_, &status_, WNOHANG) == 0) return true;
    pid_ = -1;
    return false;
  }
  int status() const { return status_; }

 private:
  pid_t pid_ = -1;
  int status_ = -1;
};

// Save and a script each change their own setting while the other does:
// neither ever writes the other's old value back, and each Save that says
// nothing went wrong left its value in the unit.
TEST_F(ConfigTabs, SaveAndAScriptAtOnceNeverUndoEachOther) {
  start();
  window->MainTabs->setCurrentIndex(3);
  sim.ctl("fault slow 5");  // answers a little late, so the writers overlap
  const std::vector<uint8_t> before = unit_config();
  const size_t mark = received_count();
  std::vector<int> values;
  for (int v = 20; v < 30; ++v) values.push_back(v);
  SettingScript script(values);
  ASSERT_TRUE(script.started());
  int beep_on = 0;
  for (int save = 0; save < 500 && script.running(); ++save) {
    beep_on = save % 2 == 0 ? 3 : 2;
    choose("comboBoxBeepOnTime", beep_on);
    dialogs.answers = {press(QMessageBox::Ok)};
    click("SaveButton");
    ASSERT_EQ(dialogs.shown.size(), 1u) << (dialogs.shown.empty() ? std::string() : dialogs.shown.back().text.toStdString());
    dialogs.shown.clear();
    ASSERT_EQ(sim_field("beep_on_time"), beep_on);
  }
  ASSERT_FALSE(script.running());
  ASSERT_TRUE(WIFEXITED(script.status()) && WEXITSTATUS(script.status()) == 0) << script.status();
  // Each write, in the order the unit carried them out, changes one
  // setting of what the unit held.
  std::vector<uint8_t> state = before;
  for (const ReceivedBuffer &b : config_writes(received_since(mark))) {
    const auto bytes = sim.received_bytes(b.index);
    const std::vector<uint8_t> written(bytes.begin() + DATA_OFFSET, bytes.begin() + DATA_OFFSET + DATA_SIZE);
    std::set<int> changed;
    for (int i = 0; i < DATA_SIZE; ++i)
      if (written[i] != state[i]) changed.insert(i);
    EXPECT_TRUE(changed == std::set<int>{cfg::BEEP_ON_TIME} || changed == std::set<int>{cfg::REJECT_COUNT})
        << "write " << b.index << " changed " << changed.size() << " bytes";
    state = written;
  }
  EXPECT_EQ(sim_field("reject_count"), 29);
  EXPECT_EQ(sim_field("beep_on_time"), beep_on);
}

}  // namespace
}  // namespace kx7::test
