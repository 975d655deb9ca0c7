// KX7App's costs against kx7sim on the offscreen platform:
//  - start to first paint, minus its start-up exchanges, beside a window
//    with the same menu bar and fonts (both whole processes, turn about,
//    medians), and, for information, beside a bare Qt window without text;
//  - the LED timer's tick: exchanges and CPU beyond one exchange;
//  - CPU while the window idles between ticks.
// "gui_bench app" is KX7App's own entry with a first-paint probe.
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "app-run.h"
#include "dialogs.h"
#include "home.h"
#include "link/kx7.h"
#include "kx7main.h"
#include "scoped.h"
#include "sim_process.h"
#include "stats.h"

namespace {

using kx7::bench::mean;
using kx7::bench::median;

int64_t now_ns(clockid_t clock = CLOCK_MONOTONIC) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

struct Samples {
  std::vector<double> wall, cpu;
};

// One exchange over the command file, as KX7App makes them; true when the
// unit answered.
bool time_exchange(kx7::_kx7info &info, Samples &s) {
  const int64_t w0 = now_ns(), c0 = now_ns(CLOCK_PROCESS_CPUTIME_ID);
  const bool answered = kx7::read_buffers(&info, kx7::BUFF_ARRAY) == 0;
  s.cpu.push_back((now_ns(CLOCK_PROCESS_CPUTIME_ID) - c0) / 1e6);
  s.wall.push_back((now_ns() - w0) / 1e6);
  return answered;
}

class FirstPaint : public QObject {
 protected:
  bool eventFilter(QObject *, QEvent *e) override {
    if (e->type() == QEvent::Paint && !done_) {
      done_ = true;
      std::printf("%lld\n", static_cast<long long>(now_ns()));
      std::fflush(stdout);
      QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    }
    return false;
  }

 private:
  bool done_ = false;
};

int app_mode(int argc, char **argv) {
  FirstPaint probe;
  return kx7::gui::kx7_app_main(argc, argv, [&probe](kx7::gui::KX7Main &w) {
    w.installEventFilter(&probe);
    w.centralWidget()->installEventFilter(&probe);
  });
}

// Runs a program, returns milliseconds from fork to the time it printed.
double first_paint_ms(const std::string &program, const char *mode) {
  int out[2];
  if (pipe(out) != 0) return -1;
  const int64_t start = now_ns();
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    execl(program.c_str(), program.c_str(), mode, static_cast<char *>(nullptr));
    _exit(127);
  }
  close(out[1]);
  char text[64] = {};
  ssize_t got = 0;
  for (ssize_t n; (n = read(out[0], text + got, sizeof text - 1 - static_cast<size_t>(got))) > 0;) got += n;
  close(out[0]);
  waitpid(pid, nullptr, 0);
  return (std::atoll(text) - start) / 1e6;
}

const char *verdict(bool ok) { return ok ? "met" : "MISSED"; }

}  // namespace

int main(int argc, char **argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  if (argc > 1 && std::string(argv[1]) == "app") return app_mode(argc, argv);
  const std::string self = std::filesystem::canonical("/proc/self/exe").string();
  const std::string bare = std::filesystem::path(self).parent_path() / "kx7_gui_bare_window";
  const std::string menu = std::filesystem::path(self).parent_path() / "kx7_gui_menu_window";

  kx7::test::SimProcess sim(kx7::test::SimOptions{true, false});
  kx7::test::TempHome home(sim);
  kx7::test::ScopedEnv user("USER", "root");

  kx7::_kx7info info{};
  if (kx7::kx7_find_adapter(&info) != 0) {
    std::fprintf(stderr, "gui_bench: no unit\n");
    return 1;
  }

  // Start to first paint, turn about with the menu-bar window and the bare
  // one. A window's start swings by a fifth between runs, and more while
  // other work shares the machine; each round's KX7App is set against the
  // menu-bar window started right after it, and the verdict is the median
  // of those paired ratios over 25 rounds (with nine, it flipped from one run
  // to the next). The exchange's own time swings tenfold for spells of a few
  // tenths of a second (1.5 ms against 0.1 ms here), so it is timed inside
  // the rounds, beside the starts it is taken from, and such a spell cannot
  // shift one side alone. KX7_BENCH_BEFORE, a bench build of the previous
  // version, adds that version's start to each round.
  constexpr int ROUNDS = 25;
  constexpr int EXCHANGES_PER_ROUND = 8;
  const char *before_dir = std::getenv("KX7_BENCH_BEFORE");
  const std::string previous = before_dir != nullptr && *before_dir != 0
                                   ? std::string(before_dir) + "/bench/kx7_gui_bench" : std::string();
  const bool with_previous = !previous.empty() && access(previous.c_str(), X_OK) == 0;
  std::vector<double> app_ms, bare_ms, menu_ms, previous_ms;
  Samples exchanges;
  size_t startup_exchanges = 0;
  for (int i = 0; i < ROUNDS; ++i) {
    for (int k = 0; k < EXCHANGES_PER_ROUND; ++k) time_exchange(info, exchanges);
    const size_t before = sim.received().size();
    app_ms.push_back(first_paint_ms(self, "app"));
    startup_exchanges = sim.received().size() - before;
    menu_ms.push_back(first_paint_ms(menu, "menu"));
    bare_ms.push_back(first_paint_ms(bare, "bare"));
    if (with_previous) previous_ms.push_back(first_paint_ms(previous, "app"));
  }
  const double exchange_ms = median(exchanges.wall), exchange_cpu_ms = median(exchanges.cpu);
  const double app = median(app_ms), bare_window = median(bare_ms), menu_window = median(menu_ms);
  const double startup_exchange_ms = static_cast<double>(startup_exchanges) * exchange_ms;
  const double own = app - startup_exchange_ms;
  std::vector<double> vs_menu, vs_bare, vs_previous;
  for (size_t i = 0; i < app_ms.size(); ++i) {
    vs_menu.push_back((app_ms[i] - startup_exchange_ms) / menu_ms[i]);
    vs_bare.push_back((app_ms[i] - startup_exchange_ms) / bare_ms[i]);
    if (with_previous) vs_previous.push_back(app_ms[i] / previous_ms[i]);
  }

  // The LED tick and idling, in this process.
  QApplication qapp(argc, argv);
  kx7::gui::QtDialogs dialogs;
  kx7::gui::KX7Main w(&dialogs);
  w.show();
  // Let the start-up mirror check and first paints run before measuring.
  QTimer::singleShot(500, [] { QCoreApplication::exit(0); });
  QApplication::exec();
  w.ledTimer()->stop();
  // Each tick beside one bare exchange, for the same reason as above.
  const int ticks = 200;
  Samples bare_exchanges;
  size_t bare_answered = 0;
  double tick_cpu_total = 0;
  const size_t before_ticks = sim.received().size();
  for (int i = 0; i < ticks; ++i) {
    const int64_t c0 = now_ns(CLOCK_PROCESS_CPUTIME_ID);
    w.setLEDS();
    QCoreApplication::processEvents();
    tick_cpu_total += (now_ns(CLOCK_PROCESS_CPUTIME_ID) - c0) / 1e6;
    bare_answered += time_exchange(info, bare_exchanges) ? 1 : 0;
  }
  const double tick_cpu_ms = tick_cpu_total / ticks;
  const double tick_exchange_cpu_ms = mean(bare_exchanges.cpu);
  const double per_tick =
      (static_cast<double>(sim.received().size()) - static_cast<double>(before_ticks + bare_answered)) / ticks;
  w.ledTimer()->stop();
  const int64_t idle0 = now_ns(CLOCK_PROCESS_CPUTIME_ID);
  QTimer::singleShot(3000, [] { QCoreApplication::exit(0); });
  QApplication::exec();
  const double idle_ms = (now_ns(CLOCK_PROCESS_CPUTIME_ID) - idle0) / 1e6;

  std::printf("\nKX7App (offscreen, against kx7sim over the command file):\n");
  std::printf("  one exchange: %.2f ms wall, %.3f ms CPU\n", exchange_ms, exchange_cpu_ms);
  std::printf("  start to first paint %.1f ms, %zu start-up exchanges, own %.1f ms vs a window with the same menu bar "
              "and fonts %.1f ms: %.2fx, the median of %d rounds turn about (target <= 1.5x) %s\n",
              app, startup_exchanges, own, menu_window, median(vs_menu), ROUNDS, verdict(median(vs_menu) <= 1.5));
  std::printf("    (for information, a bare Qt window without text, which reads no font: %.1f ms; KX7App's own time "
              "is %.2fx of it)\n",
              bare_window, median(vs_bare));
  if (with_previous)
    std::printf("    (the previous version's start to first paint, turn about: %.1f ms; this one takes %.2fx of it)\n",
                median(previous_ms), median(vs_previous));
  std::printf("  LED tick: %.2f exchanges, %.3f ms CPU, %.3f ms beyond its exchange (target 1 exchange, <= 1 ms) %s\n",
              per_tick, tick_cpu_ms, tick_cpu_ms - tick_exchange_cpu_ms,
              verdict(per_tick == 1.0 && tick_cpu_ms - tick_exchange_cpu_ms <= 1.0));
  std::printf("  idle 3 s without a tick: %.2f ms CPU (target 0; counted met below 0.1%% of a core, 3 ms, as the "
              "timer that ends the wait costs a wake-up) %s\n", idle_ms, verdict(idle_ms < 3.0));
  return 0;
}
