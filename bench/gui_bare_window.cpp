// Beside KX7App's start, for information: a bare Qt 6 window of the same
// size, without text, which prints the monotonic clock at its first paint
// and exits.
#include <QApplication>
#include <QPaintEvent>
#include <QWidget>
#include <cstdio>
#include <ctime>

namespace {
class Bare : public QWidget {
 protected:
  void paintEvent(QPaintEvent *) override {
    if (done_) return;
    done_ = true;
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    std::printf("%lld\n", static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec);
    std::fflush(stdout);
    QCoreApplication::exit(0);
  }

 private:
  bool done_ = false;
};
}  // namespace

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  Bare w;
  w.resize(672, 395);
  w.show();
  return QApplication::exec();
}
