// Firmware upgrade costs: a full-window upgrade (1,368 blocks) against
// kx7sim over each transport, without the erase pause, beside the same
// number of bare exchanges; and reading and checking a full-window HEX file
// beside srec_cat reading the same file.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "firmware/flash-hex.h"
#include "firmware/flash-upgrade.h"
#include "hex_files.h"
#include "home.h"
#include "link/kx7.h"
#include "record.h"
#include "scoped.h"
#include "sim_process.h"
#include "stats.h"

extern char **environ;

namespace {

using kx7::bench::median;

// Each round times one upgrade and then its bare baselines, so every figure in a round is taken
// under the same machine load.
constexpr int ROUNDS = 7;        // upgrades per transport, each next to its bare run
constexpr int READ_ROUNDS = 9;   // HEX reads
// An upgrade may take at most 1.2 times as long as the same number of bare configuration reads,
// and --check-hex at most twice as long as srec_cat.
constexpr double UPGRADE_TARGET = 1.2;
constexpr double READ_TARGET = 2.0;

// Measures wall time on the steady clock, so changes to the system clock during a run do not skew
// it.
double seconds(const std::function<void()> &work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs a program with its output on /dev/null; false when it failed.
bool run_quietly(std::vector<std::string> args) {
  std::vector<char *> argv;
  // args is taken by value, so data() yields the non-const char pointers posix_spawnp wants, and
  // they stay valid until the spawn returns.
  for (auto &a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Only standard output is silenced; standard error still reaches the terminal.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  // posix_spawnp searches PATH for a bare name such as srec_cat, and it reports failure through
  // its return value rather than errno.
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  // A child killed by a signal, or one that exits with any nonzero status, counts as a failure.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

const char *verdict(bool ok) { return ok ? "met" : "MISSED"; }

// The upgrade's own commands sent back to back, with no file reading,
// callbacks or comparison around them.
void bare_flash_commands(kx7::_kx7info *info, const kx7::FlashData *flash) {
  kx7::read_buffers(info, kx7::BUFF_CONFIG);
  kx7::reset_pointers(info, 1, flash);
  // The two passes use different flash_support modes over the same 512-byte steps; a 700,416-byte
  // image makes 1,368 calls in each pass.
  for (int32_t offset = 0; offset < flash->length; offset += 512) kx7::flash_support(info, 2, flash, offset);
  for (int32_t offset = 0; offset < flash->length; offset += 512) kx7::flash_support(info, 0, flash, offset);
  kx7::set_pointers(info, 1);
}

void bench_upgrade(kx7::test::SimProcess &sim, int transport, const std::string &hex) {
  // Static, and init_record re-initialises it on every call, so the second transport reuses the
  // same record.
  static kx7::_kx7info info;
  kx7::test::init_record(info, sim, transport);
  const char *name = transport == kx7::TRANSPORT_FILE ? "the command file" : "the pty";
  if (kx7::read_buffers(&info, kx7::BUFF_CONFIG) != 0) {
    std::printf("  upgrade over %s: the unit does not answer\n", name);
    return;
  }
  const auto image = std::make_unique<kx7::FlashData>();
  kx7::hex_error error;
  kx7::read_set_flash_data(hex.c_str(), image.get(), &error);
  // The bare flash loops step over the padded length, not the file's own length.
  image->length = kx7::padded_flash_length(image->length);

  kx7::flash_callbacks quiet;
  // A no-op erase pause keeps the erase wait out of the timings.
  quiet.erase_pause = [](int) {};
  // Each upgrade is compared with the runs right after it, so the load of
  // the machine (each exchange waits for its flush to the disk) weighs on all alike.
  std::vector<double> upgrades, bares, flashes, ratios, flash_ratios, flash_vs_reads;
  size_t exchanges = 0;
  for (int round = 0; round < ROUNDS; ++round) {
    // The log is cleared first, so "log count" counts only this upgrade's exchanges, and the bare
    // reads below repeat exactly that many.
    sim.ctl("log clear");
    int result = -1;
    upgrades.push_back(seconds([&] { result = kx7::upgrade_firmware(&info, hex.c_str(), quiet); }));
    exchanges = std::stoul(sim.ctl("log count"));
    if (result != 0) {
      std::printf("  upgrade over %s failed\n", name);
      return;
    }
    bares.push_back(seconds([&] {
      for (size_t i = 0; i < exchanges; ++i) kx7::read_buffers(&info, kx7::BUFF_CONFIG);
    }));
    flashes.push_back(seconds([&] { bare_flash_commands(&info, image.get()); }));
    // Ratios are taken per round and their median is reported, so a slow spell slows an upgrade
    // and its own baselines together.
    ratios.push_back(upgrades.back() / bares.back());
    flash_ratios.push_back(upgrades.back() / flashes.back());
    flash_vs_reads.push_back(flashes.back() / bares.back());
  }
  const double ratio = median(ratios), flash_ratio = median(flash_ratios);
  std::printf("  full-window upgrade over %s: %.3f s for %zu exchanges vs %.3f s for as many bare exchanges "
              "(medians of %d); median ratio %.2fx (target <= %.1fx) %s\n",
              name, median(upgrades), exchanges, median(bares), ROUNDS, ratio, UPGRADE_TARGET,
              verdict(ratio <= UPGRADE_TARGET));
  std::printf("    the same flash commands sent bare take %.3f s (%.2fx as many configuration reads): the upgrade "
              "around them (file, comparison, progress) adds %.2fx\n",
              median(flashes), median(flash_vs_reads), flash_ratio);
}

void bench_read(const std::string &hex) {
  std::vector<double> ours, in_process, srec;
  const auto flash = std::make_unique<kx7::FlashData>();
  for (int round = 0; round < READ_ROUNDS; ++round) {
    // srec_cat's exit status is ignored; its time counts even when it fails.
    srec.push_back(seconds([&] { run_quietly({"srec_cat", hex, "-Intel", "-o", "/dev/null", "-Binary"}); }));
    ours.push_back(seconds([&] {
      // The console runs as a whole process, so its time includes process start-up; the in-process
      // figure below times the reader alone.
      if (!run_quietly({KX7_CONSOLE_PATH, "--check-hex", hex})) std::printf("  --check-hex failed\n");
    }));
    in_process.push_back(seconds([&] {
      kx7::hex_error error;
      kx7::read_set_flash_data(hex.c_str(), flash.get(), &error);
    }));
  }
  const double mine = median(ours), theirs = median(srec);
  // The verdict compares mine with READ_TARGET times theirs, which is the same test as the printed
  // ratio without dividing.
  std::printf("  full-window HEX read and check: kx7-console --check-hex %.1f ms (in-process reader %.1f ms) vs "
              "srec_cat %.1f ms: %.2fx (target <= %.1fx) %s\n",
              mine * 1e3, median(in_process) * 1e3, theirs * 1e3, mine / theirs, READ_TARGET,
              verdict(mine <= READ_TARGET * theirs));
}

}  // namespace

int main() {
  kx7::test::SimProcess sim;
  kx7::test::TempHome home(sim);
  // Set before any spawn, so the console processes inherit it through environ.
  setenv("USER", "root", 1);
  kx7::test::TempDir dir;
  const std::string hex = (dir.path() / "full-window.hex").string();
  // The HEX file is written once and shared by every read and upgrade that follows.
  kx7::test::write_text_file(hex, kx7::test::srec_cat_hex(kx7::test::random_bytes(kx7::FLASH_WINDOW_SIZE, 5),
                                                          {0, 16, 4}, dir.path()));
  bench_read(hex);
  // Both upgrades use the same simulator, first over the command file and then over the serial
  // line.
  bench_upgrade(sim, kx7::TRANSPORT_FILE, hex);
  bench_upgrade(sim, kx7::TRANSPORT_SERIAL, hex);
  return 0;
}
