// Firmware upgrade costs: a full-window upgrade (1,368 blocks) against
// kx7sim over each transport, without the erase pause, beside the same
// number of bare exchanges; and reading and checking a full-window HEX file
// beside srec_cat reading the same file.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "flash-hex.h"
#include "flash-upgrade.h"
#include "hex_files.h"
#include "kx7.h"
#include "scoped.h"
#include "sim_process.h"

extern char **environ;

namespace {

constexpr int ROUNDS = 7;        // upgrades per transport, each next to its bare run
constexpr int READ_ROUNDS = 9;   // HEX reads
constexpr double UPGRADE_TARGET = 1.2;
constexpr double READ_TARGET = 2.0;

double seconds(const std::function<void()> &work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Runs a program with its output on /dev/null; false when it failed.
bool run_quietly(std::vector<std::string> args) {
  std::vector<char *> argv;
  for (auto &a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

const char *verdict(bool ok) { return ok ? "met" : "MISSED"; }

void bench_upgrade(kx7::test::SimProcess &sim, int transport, const std::string &hex) {
  static kx7::_kx7info info;
  info.transport = transport;
  const std::string path = transport == kx7::TRANSPORT_FILE ? sim.volume() : sim.serial_device();
  std::snprintf(info.path, sizeof info.path, "%s", path.c_str());
  if (kx7::read_buffers(&info, kx7::BUFF_CONFIG) != 0) {
    std::printf("  upgrade over %s: the unit does not answer\n", path.c_str());
    return;
  }
  kx7::flash_callbacks quiet;
  quiet.erase_pause = [](int) {};
  // Each upgrade is compared with the bare run right after it, so the load
  // of the machine (sync(2) waits for every file system) weighs on both alike.
  std::vector<double> upgrades, bares, ratios;
  size_t exchanges = 0;
  for (int round = 0; round < ROUNDS; ++round) {
    sim.ctl("log clear");
    int result = -1;
    upgrades.push_back(seconds([&] { result = kx7::upgrade_firmware(&info, hex.c_str(), quiet); }));
    exchanges = std::stoul(sim.ctl("log count"));
    if (result != 0) {
      std::printf("  upgrade over %s failed\n", transport == kx7::TRANSPORT_FILE ? "the command file" : "the pty");
      return;
    }
    bares.push_back(seconds([&] {
      for (size_t i = 0; i < exchanges; ++i) kx7::read_buffers(&info, kx7::BUFF_CONFIG);
    }));
    ratios.push_back(upgrades.back() / bares.back());
  }
  const double ratio = median(ratios);
  std::printf("  full-window upgrade over %s: %.2f s for %zu exchanges vs %.2f s for as many bare exchanges "
              "(medians of %d); median ratio %.2fx (target <= %.1fx) %s\n",
              transport == kx7::TRANSPORT_FILE ? "the command file" : "the pty", median(upgrades), exchanges,
              median(bares), ROUNDS, ratio, UPGRADE_TARGET, verdict(ratio <= UPGRADE_TARGET));
}

void bench_read(const std::string &hex) {
  std::vector<double> ours, in_process, srec;
  const auto flash = std::make_unique<kx7::FlashData>();
  for (int round = 0; round < READ_ROUNDS; ++round) {
    srec.push_back(seconds([&] { run_quietly({"srec_cat", hex, "-Intel", "-o", "/dev/null", "-Binary"}); }));
    ours.push_back(seconds([&] {
      if (!run_quietly({KX7_CONSOLE_PATH, "--check-hex", hex})) std::printf("  --check-hex failed\n");
    }));
    in_process.push_back(seconds([&] {
      kx7::hex_error error;
      kx7::read_set_flash_data(hex.c_str(), flash.get(), &error);
    }));
  }
  const double mine = median(ours), theirs = median(srec);
  std::printf("  full-window HEX read and check: kx7-console --check-hex %.1f ms (in-process reader %.1f ms) vs "
              "srec_cat %.1f ms: %.2fx (target <= %.1fx) %s\n",
              mine * 1e3, median(in_process) * 1e3, theirs * 1e3, mine / theirs, READ_TARGET,
              verdict(mine <= READ_TARGET * theirs));
}

}  // namespace

int main() {
  kx7::test::SimProcess sim;
  kx7::test::TempHome home(sim);
  setenv("USER", "root", 1);
  kx7::test::TempDir dir;
  const std::string hex = (dir.path() / "full-window.hex").string();
  kx7::test::write_text_file(hex, kx7::test::srec_cat_hex(kx7::test::random_bytes(kx7::FLASH_WINDOW_SIZE, 5),
                                                          {0, 16, 4}, dir.path()));
  bench_read(hex);
  bench_upgrade(sim, kx7::TRANSPORT_FILE, hex);
  bench_upgrade(sim, kx7::TRANSPORT_SERIAL, hex);
  return 0;
}
