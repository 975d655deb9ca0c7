// The one write rule of the settings against kx7sim: under the unit's lock,
// read, change only what differs, write, read back; what the unit received
// and what it holds afterwards decide each outcome.
#include "unit/settings-write.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/paths.h"
#include "home.h"
#include "internal/kx7-internal.h"
#include "link/kx7.h"
#include "record.h"
#include "sim_process.h"
#include "link/field-map.h"

namespace kx7 {
namespace {

constexpr const char *SOURCE = "Settings Test";

class SettingsWrite : public ::testing::Test {
 protected:
  SettingsWrite() : home_(sim_) {
    test::init_record(info_, sim_, TRANSPORT_FILE);
    sim_.ctl("log clear");
  }

  std::vector<uint8_t> unit_config() {
    std::istringstream hex(sim_.ctl("get config 0 512"));
    std::vector<uint8_t> out;
    std::string tok;
    while (hex >> tok) out.push_back(static_cast<uint8_t>(std::stoul(tok, nullptr, 16)));
    return out;
  }
  // Command and sub-command of every buffer the unit received.
  std::vector<std::pair<int, int>> received() {
    std::vector<std::pair<int, int>> out;
    for (const test::ReceivedBuffer &b : sim_.received()) out.emplace_back(b.cmd, b.sub);
    return out;
  }
  uint64_t received_count() { return std::stoull(sim_.ctl("log count")); }

  test::SimProcess sim_;
  test::TempHome home_;
  _kx7info info_;
};

const std::pair<int, int> READ{CMD_READ_BUFFER, BUFF_CONFIG};
const std::pair<int, int> WRITE{CMD_WRITE_BUFFER, BUFF_CONFIG};

// A value equal to what the unit holds is left as it is, whatever its
// bytes: a stored 0 per cent (read as 100), a code no choice stands for,
// a number out of range. Only the differing value is written, and the
// unit is read again to confirm it.
TEST_F(SettingsWrite, OnlyDifferingValuesAreWrittenAndReadBack) {
  sim_.ctl("set config " + std::to_string(cfg::COPY_PERCENT) + " 00");
  sim_.ctl("field buzzer_mode 9");
  sim_.ctl("field reject_count 200");
  sim_.ctl("field buzzer_off_time 59999");
  const std::vector<uint8_t> before = unit_config();
  setting_changes changes;
  changes.add(setting_id::copy_percent, 100);
  changes.add(setting_id::buzzer_mode, 9);
  changes.add(setting_id::reject_count, 200);
  changes.add(setting_id::buzzer_off_at_start, 59999);
  changes.add(setting_id::beep_on_time, 3);
  const settings_write w = write_settings(&info_, changes, SOURCE);
  EXPECT_EQ(w.outcome, settings_outcome::written);
  EXPECT_TRUE(w.ok());
  ASSERT_TRUE(w.held_known);
  EXPECT_EQ(w.held[setting_id::beep_on_time], 3);
  EXPECT_EQ(received(), (std::vector{READ, WRITE, READ}));
  std::vector<uint8_t> expected = before;
  expected[cfg::BEEP_ON_TIME] = 3;
  EXPECT_EQ(unit_config(), expected);
  EXPECT_NE(home_.app_log().find(": Settings Test: Settings buzzer_mode=stored:9, buzzer_off_at_start=stored:59999, "
                                 "beep_on_time=10, copy_percent=100, reject_count=200: written\n"),
            std::string::npos)
      << home_.app_log();
}

TEST_F(SettingsWrite, NothingDiffersNothingIsWrittenOrLogged) {
  setting_changes changes;
  changes.add(setting_id::baud_rate, 2);
  changes.add(setting_id::copy_percent, 100);
  const settings_write w = write_settings(&info_, changes, SOURCE);
  EXPECT_EQ(w.outcome, settings_outcome::unchanged);
  EXPECT_TRUE(w.ok());
  EXPECT_EQ(received(), (std::vector{READ}));
  EXPECT_EQ(home_.app_log().find("Settings Test"), std::string::npos);
}

// A value the menus do not offer is taken only while the unit holds it;
// otherwise nothing at all is written, the good values included.
TEST_F(SettingsWrite, AnUnofferedValueTheUnitDoesNotHoldStopsTheWrite) {
  sim_.ctl("field reject_count 200");
  const std::vector<uint8_t> before = unit_config();
  setting_changes changes;
  changes.add(setting_id::beep_on_time, 3);
  changes.add(setting_id::reject_count, 150);
  const settings_write w = write_settings(&info_, changes, SOURCE);
  EXPECT_EQ(w.outcome, settings_outcome::not_offered);
  EXPECT_EQ(w.not_offered, setting_id::reject_count);
  EXPECT_EQ(received(), (std::vector{READ}));
  EXPECT_EQ(unit_config(), before);
}

struct FailureCase {
  const char *name;
  const char *fault;
  settings_outcome outcome;
  std::vector<std::pair<int, int>> sent;
  const char *logged;
};

class SettingsWriteFailure : public SettingsWrite, public ::testing::WithParamInterface<FailureCase> {};

// Each failure leaves the unit's value as it was, is reported as such and
// logged with its reason.
TEST_P(SettingsWriteFailure, IsReportedAndLogged) {
  const FailureCase &c = GetParam();
  sim_.ctl(c.fault);
  setting_changes changes;
  changes.add(setting_id::copy_percent, 40);
  const settings_write w = write_settings(&info_, changes, SOURCE);
  sim_.ctl("fault clear");
  EXPECT_EQ(w.outcome, c.outcome);
  EXPECT_FALSE(w.ok());
  std::vector<std::pair<int, int>> sent = received();
  sent.erase(std::unique(sent.begin(), sent.end()), sent.end());  // retries of one exchange count once
  EXPECT_EQ(sent, c.sent);
  EXPECT_EQ(sim_.ctl("field copy_percent"), "100");
  EXPECT_NE(home_.app_log().find(std::string(": Settings Test: Settings copy_percent=40: ") + c.logged + "\n"),
            std::string::npos)
      << home_.app_log();
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SettingsWriteFailure,
    ::testing::Values(FailureCase{"Unreadable", "fault refuse 5 1 only 4 0", settings_outcome::unreadable, {READ},
                                  "not written, the configuration could not be read"},
                      FailureCase{"Refused", "fault refuse 5 1 only 5 0", settings_outcome::refused, {READ, WRITE},
                                  "not written, the unit refused the write"},
                      FailureCase{"Unanswered", "fault noanswer 0 only 5 0", settings_outcome::unanswered,
                                  {READ, WRITE, READ}, "not written, the unit did not answer the write"}),
    [](const ::testing::TestParamInfo<FailureCase> &info) { return std::string(info.param.name); });

// A write never answered that the unit carried out all the same counts as
// written once the read back shows it (here the value appears while the
// unit stays silent to the write).
TEST_F(SettingsWrite, AnUnansweredWriteTheUnitShowsCountsAsWritten) {
  sim_.ctl("fault noanswer 0 only 5 0");
  std::thread carry_out([this] {
    while (received_count() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    sim_.ctl("field copy_percent 40");
  });
  setting_changes changes;
  changes.add(setting_id::copy_percent, 40);
  const settings_write w = write_settings(&info_, changes, SOURCE);
  carry_out.join();
  sim_.ctl("fault clear");
  EXPECT_EQ(w.outcome, settings_outcome::written);
  EXPECT_EQ(w.held[setting_id::copy_percent], 40);
  EXPECT_NE(home_.app_log().find(": Settings Test: Settings copy_percent=40: written\n"), std::string::npos)
      << home_.app_log();
}

// A write the unit took, whose check cannot be read, is not reported as
// done: the read after the write is refused here.
TEST_F(SettingsWrite, AWriteThatCannotBeReadBackIsNotConfirmed) {
  sim_.ctl("fault slow 300");  // each answer comes late; the unit acts at once
  std::thread refuse_check([this] {
    while (received_count() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    sim_.ctl("fault refuse 5 1 only 4 0");
  });
  setting_changes changes;
  changes.add(setting_id::copy_percent, 40);
  const settings_write w = write_settings(&info_, changes, SOURCE);
  refuse_check.join();
  sim_.ctl("fault clear");
  EXPECT_EQ(w.outcome, settings_outcome::unconfirmed);
  EXPECT_FALSE(w.held_known);
  EXPECT_EQ(received(), (std::vector{READ, WRITE, READ}));
  EXPECT_NE(home_.app_log().find(": Settings Test: Settings copy_percent=40: written, not confirmed: the "
                                 "configuration could not be read again\n"),
            std::string::npos)
      << home_.app_log();
}

// No other program's exchange comes between the read, the write and the
// read back: a program waiting for the unit's lock from the moment the
// read reached the unit gets it only once all three are done.
TEST_F(SettingsWrite, TheUnitsLockIsHeldFromTheReadToTheReadBack) {
  sim_.ctl("fault slow 100");
  std::atomic<uint64_t> seen_when_taken{0};
  std::thread other([&] {
    while (received_count() < 1) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const int fd = open(exchange_lock_path(info_.path).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    seen_when_taken = received_count();
    close(fd);
  });
  setting_changes changes;
  changes.add(setting_id::copy_percent, 40);
  const settings_write w = write_settings(&info_, changes, SOURCE);
  other.join();
  EXPECT_EQ(w.outcome, settings_outcome::written);
  EXPECT_EQ(seen_when_taken, 3u);
}

// Another program holding the unit past the bound: nothing is sent.
TEST_F(SettingsWrite, AUnitInUseIsNotReadOrWritten) {
  set_exchange_lock_wait_ms(200);
  const int fd = open(exchange_lock_path(info_.path).c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  setting_changes changes;
  changes.add(setting_id::copy_percent, 40);
  const settings_write w = write_settings(&info_, changes, SOURCE);
  close(fd);
  set_exchange_lock_wait_ms(EXCHANGE_LOCK_WAIT_MS);
  EXPECT_EQ(w.outcome, settings_outcome::unreadable);
  EXPECT_TRUE(received().empty());
}

}  // namespace
}  // namespace kx7
