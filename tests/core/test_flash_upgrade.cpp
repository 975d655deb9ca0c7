// The upgrade sequence against kx7sim over both transports: what reaches
// the unit, in which order, and that nothing is validated unless every step
// was confirmed.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "link/bytes.h"
#include "link/field-map.h"
#include "firmware/flash-hex.h"
#include "firmware/flash-upgrade.h"
#include "hex_files.h"
#include "home.h"
#include "link/kx7.h"
#include "record.h"
#include "scoped.h"
#include "sim_process.h"
#include "internal/flash-upgrade.h"

namespace kx7 {
namespace {

using test::SimProcess;
using test::TempHome;

constexpr const char *SIM_SERIAL = "00A7C31E5B90D2F4";  // the simulator's factory serial number
const std::vector<uint8_t> SERIAL_BYTES = {0x00, 0xA7, 0xC3, 0x1E, 0x5B, 0x90, 0xD2, 0xF4};

struct Sent {
  int cmd;
  int sub;
  bool operator==(const Sent &) const = default;
};

std::ostream &operator<<(std::ostream &os, const Sent &s) { return os << s.cmd << "/" << s.sub; }

// What the upgrade is told and what it reported.
struct Recorder {
  std::vector<std::string> errors;
  std::vector<flash_progress> progress;
  std::vector<flash_phase> phases;
  std::function<bool(flash_phase, int32_t)> cancel_at;       // phase, offset of the block just sent
  std::function<void(const flash_progress &)> before_block;  // e.g. a fault for the next block

  flash_callbacks callbacks() {
    flash_callbacks cb;
    cb.phase_started = [this](flash_phase p) { phases.push_back(p); };
    cb.progress = [this](const flash_progress &p) {
      progress.push_back(p);
      if (before_block) before_block(p);
    };
    cb.cancel_requested = [this](flash_phase p) {
      return cancel_at && cancel_at(p, progress.empty() ? -1 : progress.back().done);
    };
    cb.error = [this](const char *m) { errors.emplace_back(m); };
    cb.erase_pause = [](int) {};  // the simulator erases at once
    return cb;
  }
};

class Upgrade : public ::testing::TestWithParam<int> {
 protected:
  Upgrade() : home_(sim_) {
    test::init_record(info_, sim_, GetParam());
    EXPECT_EQ(read_buffers(&info_, BUFF_CONFIG), 0);  // the screen reads it before; the serial number is in it
    sim_.ctl("log clear");
  }

  // A file written by srec_cat; returns its data.
  std::vector<uint8_t> make_file(size_t length, uint32_t base, unsigned seed = 7) {
    auto data = test::random_bytes(length, seed);
    test::write_text_file(file_, test::srec_cat_hex(data, {base, 32, 4}, dir_.path()));
    return data;
  }

  int run(Recorder &r, flash_unit_state *state = nullptr) {
    return upgrade_firmware(&info_, file_.c_str(), r.callbacks(), state);
  }

  std::vector<Sent> sent() {
    std::vector<Sent> out;
    for (const auto &b : sim_.received()) out.push_back({b.cmd, b.sub});
    return out;
  }

  std::map<std::string, std::string> flash_status() { return sim_.flash_status(); }
  std::vector<uint8_t> flash_bytes(uint32_t address, size_t length) { return sim_.flash_bytes(address, length); }

  bool validate_done() {
    for (const auto &b : sim_.received())
      if (b.cmd == CMD_SET_POINTERS && b.sub == flash::POINTERS_VALIDATE && b.outcome == "done") return true;
    return false;
  }

  SimProcess sim_;
  TempHome home_;
  test::TempDir dir_;
  std::string file_ = (dir_.path() / "fw.hex").string();
  _kx7info info_;
};

// The image the unit must end up with: the data, the serial number in
// bytes 80-87, erased bytes up to the padded length.
std::vector<uint8_t> expected_image(std::vector<uint8_t> data, size_t padded) {
  data.resize(padded, 0xFF);
  std::copy(SERIAL_BYTES.begin(), SERIAL_BYTES.end(), data.begin() + SERIAL_IMAGE_OFFSET);
  return data;
}

TEST_P(Upgrade, ProgramsVerifiesAndValidatesLast) {
  const uint32_t base = 0x4000;
  const auto data = make_file(2000, base);
  const auto image = expected_image(data, 2048);  // 2000 bytes: four blocks
  Recorder r;
  flash_unit_state state;
  ASSERT_EQ(run(r, &state), 0) << (r.errors.empty() ? "" : r.errors[0]);
  EXPECT_TRUE(state.unvalidated);
  EXPECT_TRUE(r.errors.empty());

  const std::vector<Sent> order = {{CMD_READ_BUFFER, BUFF_CONFIG}, {CMD_RESET_POINTERS, 1},
                                   {CMD_FLASH_SUPPORT, 2}, {CMD_FLASH_SUPPORT, 2}, {CMD_FLASH_SUPPORT, 2},
                                   {CMD_FLASH_SUPPORT, 2}, {CMD_FLASH_SUPPORT, 0}, {CMD_FLASH_SUPPORT, 0},
                                   {CMD_FLASH_SUPPORT, 0}, {CMD_FLASH_SUPPORT, 0}, {CMD_SET_POINTERS, 1}};
  EXPECT_EQ(sent(), order);  // no set-pointers 8 for this base; validate last

  // Each program command carries its block, at its address, with its check word.
  for (int block = 0; block < 4; ++block) {
    const auto buf = sim_.received_bytes(3 + block);
    const uint8_t *expect = image.data() + block * 512;
    EXPECT_EQ(get_le32(buf.data() + hdr::FLASH_ADDR), base + block * 512u) << block;
    EXPECT_EQ(0, std::memcmp(buf.data() + DATA_OFFSET, expect, 512)) << block;
    EXPECT_EQ(get_le16(buf.data() + hdr::PARAM2), flash_check_word(expect) & 0xFFFF) << block;
    const auto read = sim_.received_bytes(7 + block);
    EXPECT_EQ(get_le32(read.data() + hdr::FLASH_ADDR), base + block * 512u) << block;
  }
  EXPECT_EQ(sim_.received_bytes(2)[hdr::PARAM2], image[95]);  // image byte 95 goes with the unvalidate
  EXPECT_EQ(flash_bytes(base, image.size()), image);
  EXPECT_EQ(flash_bytes(base + SERIAL_IMAGE_OFFSET, 8), SERIAL_BYTES);
  EXPECT_EQ(flash_status()["valid"], "1");

  // Progress before every block, never 100%.
  ASSERT_EQ(r.progress.size(), 8u);
  EXPECT_EQ(r.progress[0].done, 0);
  EXPECT_EQ(r.progress[3].done, 1536);
  EXPECT_EQ(r.progress[4].phase, flash_phase::verifying);
  EXPECT_EQ(r.progress[4].done, 0);
  EXPECT_EQ(r.progress[7].total, 2048);
  const std::vector<flash_phase> phases = {flash_phase::reading, flash_phase::erasing, flash_phase::programming,
                                           flash_phase::verifying};
  EXPECT_EQ(r.phases, phases);
  EXPECT_NE(home_.app_log().find("Firmware Upgrade: Firmware Upgrade started from file " + file_), std::string::npos);
}

TEST_P(Upgrade, HighWindowImageSelectsItFirst) {
  const auto data = make_file(700, flash::HIGH_BASE);
  Recorder r;
  ASSERT_EQ(run(r), 0);
  const auto got = sent();
  ASSERT_GE(got.size(), 3u);
  EXPECT_EQ(got[0], (Sent{CMD_SET_POINTERS, flash::POINTERS_HIGH_WINDOW}));
  EXPECT_EQ(got[2], (Sent{CMD_RESET_POINTERS, 1}));
  EXPECT_EQ(got.back(), (Sent{CMD_SET_POINTERS, 1}));
  EXPECT_EQ(flash_bytes(flash::HIGH_BASE, 1024), expected_image(data, 1024));
}

TEST_P(Upgrade, BrokenFilesSendNothing) {
  const std::vector<uint8_t> sixteen(16, 0x5A);
  const std::string data = test::hex_record(0, 0, sixteen) + "\n";
  std::string bad_digit = test::hex_record(0, 0x10, sixteen);
  bad_digit[41] = 'G';  // in the checksum
  const std::pair<std::string, std::string> files[] = {
      {data, "No end-of-file record in the file."},
      {test::hex_eof() + "\n", "No data record in the file."},
      {data + bad_digit + "\n" + test::hex_eof() + "\n", "Invalid hex digit at Line 2, position 42."},
      {data + test::hex_eof() + "\n" + test::hex_record(0, 0x10, sixteen) + "\n",
       "Text after the end-of-file record at Line 3."},
      {test::hex_record(4, 0, {0xFF, 0xFF}) + "\n" + test::hex_record(0, 0xFFF8, sixteen) + "\n" + test::hex_eof(),
       "Firmware address 4294967288 is out of range."},
      // In the high window but not at its start: the unit would refuse the
      // first block, after the erase.
      {test::hex_record(4, 0, {0x01, 0x00}) + "\n" + test::hex_record(0, 0x0200, sixteen) + "\n" + test::hex_eof(),
       "Firmware address 16777728 is out of range."},
  };
  for (const auto &[text, error] : files) {
    SCOPED_TRACE(error);
    test::write_text_file(file_, text);
    Recorder r;
    flash_unit_state state;
    state.unvalidated = 1;
    EXPECT_EQ(run(r, &state), -1);
    EXPECT_FALSE(state.unvalidated);
    EXPECT_EQ(r.errors, std::vector<std::string>{error});
    EXPECT_EQ(sent(), std::vector<Sent>{});
    EXPECT_NE(home_.app_log().find("Firmware Upgrade: " + error), std::string::npos);
  }
}

TEST_P(Upgrade, UnitSerialNumberMustBeHexadecimal) {
  make_file(100, 0);
  std::memcpy(info_.config_buff + cfg::UNIT_SERIAL, "00A7C31E5B90D2G4", 16);
  Recorder r;
  EXPECT_EQ(run(r), -1);
  EXPECT_EQ(sent(), std::vector<Sent>{});
  ASSERT_EQ(r.errors.size(), 1u);
}

struct UnitFault {
  const char *fault;
  uint32_t base;
  const char *error;
  bool unvalidated;     // the unvalidate command went out and was not refused
  const char *valid;    // the unit's firmware afterwards (a refused or unanswered erase leaves it)
};

TEST_P(Upgrade, EveryUnconfirmedStepFailsWithoutValidate) {
  const UnitFault faults[] = {
      {"fault refuse 5 1 only 1 8", flash::HIGH_BASE, "Unable to access unit.", false, "1"},
      {"fault noanswer 20 only 1 8", flash::HIGH_BASE, "Unable to access unit.", false, "1"},
      {"fault refuse 5 1 only 2 1", 0, "Unable to send unvalidate command.", false, "1"},
      {"fault noanswer 20 only 2 1", 0, "Unable to send unvalidate command.", true, "1"},
      {"fault refuse 5 1 only 12 2", 0, "Error programming flash", true, "0"},
      {"fault noanswer 20 only 12 2", 0, "Error programming flash", true, "0"},
      {"fault refuse 5 1 only 12 0", 0x2000, "Error reading from flash at adress 8192", true, "0"},
      {"fault noanswer 20 only 12 0", 0x2000, "Error reading from flash at adress 8192", true, "0"},
      {"fault refuse 5 1 only 1 1", 0, "Unable to Validate Firmware Upgrade.", true, "0"},
      {"fault noanswer 20 only 1 1", 0, "Unable to Validate Firmware Upgrade.", true, "0"},
  };
  for (const UnitFault &f : faults) {
    SCOPED_TRACE(f.fault);
    sim_.ctl("reset");
    sim_.ctl("fault clear");
    sim_.ctl("log clear");
    make_file(600, f.base);
    sim_.ctl(f.fault);
    Recorder r;
    flash_unit_state state;
    state.unvalidated = !f.unvalidated;
    EXPECT_EQ(run(r, &state), -1);
    EXPECT_EQ(state.unvalidated != 0, f.unvalidated);
    EXPECT_EQ(r.errors, std::vector<std::string>{f.error});
    EXPECT_FALSE(validate_done());
    EXPECT_EQ(flash_status()["valid"], f.valid);
  }
  EXPECT_NE(home_.app_log().find("Firmware Upgrade: Unable to Validate Firmware Upgrade\n"), std::string::npos);
}

// A refusal at one address, from the simulator's own refusal fault set just
// before that block goes out.
TEST_P(Upgrade, RefusedBlockStopsTheUpgradeThere) {
  make_file(3000, 0);
  Recorder r;
  r.before_block = [this](const flash_progress &p) {
    if (p.phase == flash_phase::programming && p.done == 1024) sim_.ctl("fault refuse 6 1 only 12 2");
  };
  EXPECT_EQ(run(r), -1);
  EXPECT_EQ(r.errors, std::vector<std::string>{"Error programming flash"});
  const auto got = sim_.received();
  ASSERT_EQ(got.size(), 5u);  // config read, unvalidate, two blocks, the refused third
  EXPECT_EQ(got.back().outcome, "refused-6");
  EXPECT_EQ(get_le32(sim_.received_bytes(5).data() + hdr::FLASH_ADDR), 1024u);
}

// The simulator's own flash faults at an address (skipped by a simulator
// that does not have them).
TEST_P(Upgrade, FlashFaultsAtAnAddressFailWithoutValidate) {
  const uint32_t base = 0x6000;
  make_file(3000, base);
  std::string reply;
  if (!sim_.try_ctl("fault flash-refuse " + std::to_string(base + 1024 + 7), reply))
    GTEST_SKIP() << "simulator without flash faults: " << reply;
  Recorder refused;
  EXPECT_EQ(run(refused), -1);
  EXPECT_EQ(refused.errors, std::vector<std::string>{"Error programming flash"});
  EXPECT_EQ(get_le32(sim_.received_bytes(5).data() + hdr::FLASH_ADDR), base + 1024);  // the last one sent
  EXPECT_EQ(sim_.received().size(), 5u);
  EXPECT_FALSE(validate_done());

  sim_.ctl("fault clear");
  sim_.ctl("log clear");
  sim_.ctl("fault flash-mismatch " + std::to_string(base + 700));
  Recorder mismatch;
  EXPECT_EQ(run(mismatch), -1);
  EXPECT_EQ(mismatch.errors, std::vector<std::string>{"Error verifying data."});
  const auto got = sent();
  EXPECT_EQ(got.back(), (Sent{CMD_FLASH_SUPPORT, flash::READ}));
  EXPECT_EQ(got.size(), 2u + 6u + 2u);  // config read, unvalidate, six blocks, two read back
  EXPECT_FALSE(validate_done());
  EXPECT_NE(home_.app_log().find("Firmware Upgrade: Error verifying data.\n"), std::string::npos);
}

TEST_P(Upgrade, CancelInEitherPhaseStopsBeforeValidate) {
  for (flash_phase phase : {flash_phase::programming, flash_phase::verifying}) {
    sim_.ctl("log clear");
    make_file(3000, 0);
    Recorder r;
    r.cancel_at = [phase](flash_phase p, int32_t done) { return p == phase && done == 512; };
    flash_unit_state state;
    EXPECT_EQ(run(r, &state), 1);
    EXPECT_TRUE(state.unvalidated);
    EXPECT_TRUE(r.errors.empty());
    const auto got = sent();
    EXPECT_EQ(got.back(), (Sent{CMD_FLASH_SUPPORT, phase == flash_phase::programming ? 2 : 0}));
    EXPECT_EQ(got.size(), phase == flash_phase::programming ? 4u : 2u + 6u + 2u);
    EXPECT_FALSE(validate_done());
  }
}

// A cancel confirmed while the file was read is heard before anything
// reaches the unit: no erase, the firmware as it was.
TEST_P(Upgrade, CancelWhileReadingTheFileSendsNothing) {
  make_file(3000, 0);
  Recorder r;
  r.cancel_at = [](flash_phase p, int32_t) { return p == flash_phase::reading; };
  flash_unit_state state;
  EXPECT_EQ(run(r, &state), 1);
  EXPECT_FALSE(state.unvalidated);
  EXPECT_TRUE(r.errors.empty());
  EXPECT_TRUE(sent().empty());
  EXPECT_EQ(r.phases, std::vector<flash_phase>{flash_phase::reading});
}

INSTANTIATE_TEST_SUITE_P(Transports, Upgrade, ::testing::Values(TRANSPORT_FILE, TRANSPORT_SERIAL),
                         [](const auto &info) { return info.param == TRANSPORT_FILE ? "file" : "serial"; });

TEST(FlashProgress, EstimateCoversProgrammingAndVerification) {
  flash_timing t;
  EXPECT_EQ(make_flash_progress(flash_phase::programming, 4096, 0, t, 500).remaining_ms, -1);
  t.program_start_ms = 1000;
  const auto first = make_flash_progress(flash_phase::programming, 4096, 0, t, 1000);
  EXPECT_EQ(first.remaining_ms, -1);  // nothing measured yet
  const auto half = make_flash_progress(flash_phase::programming, 4096, 2048, t, 3000);
  EXPECT_EQ(half.elapsed_ms, 2000);
  EXPECT_EQ(half.remaining_ms, 6000);  // the other half, then reading everything back
  t.program_ms = 4000;
  t.verify_start_ms = 5000;
  EXPECT_EQ(make_flash_progress(flash_phase::verifying, 4096, 0, t, 5000).remaining_ms, 4000);
  const auto late = make_flash_progress(flash_phase::verifying, 4096, 3072, t, 8000);
  EXPECT_EQ(late.elapsed_ms, 7000);
  EXPECT_EQ(late.remaining_ms, 1000);
}

}  // namespace
}  // namespace kx7
