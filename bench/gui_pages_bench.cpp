// KX7App's copy and firmware pages against kx7sim on the offscreen platform:
//  - a full-window firmware upgrade (1,368 blocks, no erase pause) through
//    the window, from the confirmation to the flow's end, beside the
//    console's upgrade of the same file (its firmware screen from the
//    confirmation on, in-process, drawn to /dev/null, no erase pause
//    either), turn about, medians of the paired ratios;
//  - the copy page: exchanges per second at the real pace, and CPU per
//    poll beyond its one exchange (each poll beside one bare exchange).
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "dialogs.h"
#include "firmware/flash-hex.h"
#include "fw-upgrade.h"
#include "hex_files.h"
#include "home.h"
#include "kx7main.h"
#include "link/kx7.h"
#include "record.h"
#include "scoped.h"
#include "sim_process.h"
#include "stand_ins.h"
#include "stats.h"

namespace {

using kx7::bench::median;

constexpr int UPGRADE_ROUNDS = 7;
constexpr double UPGRADE_TARGET = 1.3;
constexpr int COPY_POLLS = 300;
constexpr int COPY_PACE_SECONDS = 6;
constexpr double COPY_CPU_TARGET_MS = 1.0;

int64_t now_ns(clockid_t clock = CLOCK_MONOTONIC) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

const char *verdict(bool ok) { return ok ? "met" : "MISSED"; }

// Answers the flow's boxes: the file dialog with the HEX file, Ok to every
// box; notes when the confirmation was answered.
class ScriptedDialogs final : public kx7::gui::Dialogs {
 public:
  explicit ScriptedDialogs(QString file) : file_(std::move(file)) {}
  kx7::gui::Button show(QWidget *, const kx7::gui::Box &box) override {
    if (box.text.startsWith(QLatin1String("Are you sure you want to upgrade"))) confirmed_ns = now_ns();
    if (box.text.startsWith(QLatin1String("Flash Upgrade Was Successful"))) succeeded = true;
    return box.buttons.testFlag(QMessageBox::Ok) ? QMessageBox::Ok : box.default_button;
  }
  QString open_file(QWidget *, const QString &, const QString &, const QString &) override { return file_; }

  int64_t confirmed_ns = 0;
  bool succeeded = false;

 private:
  QString file_;
};

// Standard output to /dev/null for the console's screen; returns the saved one.
int quiet_stdout() {
  fflush(stdout);
  const int saved = dup(STDOUT_FILENO);
  const int null_fd = open("/dev/null", O_WRONLY);
  dup2(null_fd, STDOUT_FILENO);
  close(null_fd);
  return saved;
}

void restore_stdout(int saved) {
  fflush(stdout);
  dup2(saved, STDOUT_FILENO);
  close(saved);
}

void bench_upgrade(kx7::test::SimProcess &sim, const std::string &hex) {
  static kx7::_kx7info console_record;
  kx7::test::init_record(console_record, sim, kx7::TRANSPORT_FILE);
  ScriptedDialogs dialogs(QString::fromStdString(hex));
  kx7::gui::KX7Main w(&dialogs);
  w.setEraseWaitMs(0);
  std::vector<double> gui_s, console_s, ratios;
  size_t exchanges = 0;
  for (int round = 0; round < UPGRADE_ROUNDS; ++round) {
    dialogs.succeeded = false;
    sim.ctl("log clear");
    w.toolsUpgrade_FirmwareAction->trigger();
    gui_s.push_back((now_ns() - dialogs.confirmed_ns) / 1e9);
    exchanges = std::stoul(sim.ctl("log count"));
    if (!dialogs.succeeded) {
      std::printf("  full-window upgrade through KX7App failed\n");
      return;
    }
    // The screen reads the configuration before its confirmation, as the window does.
    kx7::read_buffers(&console_record, kx7::BUFF_CONFIG);
    kx7::flash_callbacks screen = kx7::console::console_flash_callbacks(hex.c_str());
    screen.erase_pause = [](int) {};
    const int saved = quiet_stdout();
    const int64_t c0 = now_ns();
    const int result =
        kx7::console::run_confirmed_upgrade(&console_record, hex.c_str(), screen, kx7::console::upgrade_view::screen);
    console_s.push_back((now_ns() - c0) / 1e9);
    restore_stdout(saved);
    if (result != 0) {
      std::printf("  the console's full-window upgrade failed\n");
      return;
    }
    ratios.push_back(gui_s.back() / console_s.back());
  }
  const double ratio = median(ratios);
  std::printf("  full-window firmware upgrade through KX7App (offscreen, no erase pause, from the confirmation to "
              "the first page; %zu exchanges): %.3f s vs the console's upgrade of the same file %.3f s, median "
              "of %d paired ratios %.2fx (target <= %.1fx) %s\n",
              exchanges, median(gui_s), median(console_s), UPGRADE_ROUNDS, ratio, UPGRADE_TARGET,
              verdict(ratio <= UPGRADE_TARGET));
}

void bench_copy_page(kx7::test::SimProcess &sim) {
  static kx7::_kx7info bare;
  kx7::test::init_record(bare, sim, kx7::TRANSPORT_FILE);
  sim.ctl("copy rate 1");
  sim.ctl("copy start");
  kx7::gui::QtDialogs dialogs;
  kx7::gui::KX7Main w(&dialogs);
  w.show();
  w.ledTimer()->stop();
  // The real pace: the copy timer alone, for some seconds.
  QTimer::singleShot(2500, [] { QCoreApplication::exit(0); });  // past the first poll
  QApplication::exec();
  w.ledTimer()->stop();
  const size_t before = sim.received().size();
  const int64_t t0 = now_ns();
  QTimer::singleShot(COPY_PACE_SECONDS * 1000, [] { QCoreApplication::exit(0); });
  QApplication::exec();
  const double per_second =
      static_cast<double>(sim.received().size() - before) / ((now_ns() - t0) / 1e9);
  // CPU per poll, each beside one bare exchange.
  w.copyTimer()->stop();
  std::vector<double> beyond;
  const size_t before_polls = sim.received().size();
  for (int i = 0; i < COPY_POLLS; ++i) {
    const int64_t c0 = now_ns(CLOCK_PROCESS_CPUTIME_ID);
    w.updateImageBackup();
    QCoreApplication::processEvents();
    const int64_t c1 = now_ns(CLOCK_PROCESS_CPUTIME_ID);
    kx7::read_buffers(&bare, kx7::BUFF_ARRAY);
    const int64_t c2 = now_ns(CLOCK_PROCESS_CPUTIME_ID);
    beyond.push_back(((c1 - c0) - (c2 - c1)) / 1e6);
  }
  w.copyTimer()->stop();
  const double per_poll = static_cast<double>(sim.received().size() - before_polls) / COPY_POLLS - 1.0;
  const double cpu = kx7::bench::mean(beyond);
  std::printf("  copy page following a copy: %.2f exchanges a second at the real pace (target 1); %.2f exchanges "
              "and %.3f ms CPU per poll beyond its exchange, mean of %d (target 1 exchange, <= %.1f ms) %s\n",
              per_second, per_poll, cpu, COPY_POLLS, COPY_CPU_TARGET_MS,
              verdict(per_second > 0.8 && per_second < 1.2 && per_poll == 1.0 && cpu <= COPY_CPU_TARGET_MS));
}

}  // namespace

int main(int argc, char **argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // The console's screen asks the keyboard for Esc after each block.
  const int null_in = open("/dev/null", O_RDONLY);
  dup2(null_in, STDIN_FILENO);
  close(null_in);
  kx7::test::SimProcess sim(kx7::test::SimOptions{true, false});
  kx7::test::TempHome home(sim);
  kx7::test::ScopedEnv user("USER", "root");
  // The monitor's stop and start, as quick as they can be; no FTP server.
  kx7::test::StandIns stand_ins(home.scratch() + "/bin");
  stand_ins.add("pkill", "exit 0\n");
  stand_ins.add("kx7mon", "exit 0\n");
  kx7::test::ScopedEnv ftp("KX7_FTP_HOST", "127.0.0.1:1");
  kx7::test::TempDir dir;
  const std::string hex = (dir.path() / "Mirvox_full_U.hex").string();
  kx7::test::write_text_file(hex, kx7::test::srec_cat_hex(kx7::test::random_bytes(kx7::FLASH_WINDOW_SIZE, 5),
                                                          {0, 16, 4}, dir.path()));
  QApplication app(argc, argv);
  std::printf("\nKX7App's copy and firmware pages (offscreen, against kx7sim over the command file):\n");
  bench_upgrade(sim, hex);
  bench_copy_page(sim);
  return 0;
}
