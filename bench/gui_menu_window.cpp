// The yardstick for KX7App's start: a window of the same size with KX7App's
// font and its menu bar's four titles, so text is laid out before the first
// paint, as in any window with text. It prints the monotonic clock at its
// first paint and exits.
#include <QApplication>
#include <QFont>
#include <QMainWindow>
#include <QMenuBar>
#include <QPaintEvent>
#include <cstdio>
#include <ctime>

namespace {
class FirstPaint : public QObject {
 protected:
  bool eventFilter(QObject *, QEvent *e) override {
    if (e->type() != QEvent::Paint || done_) return false;
    done_ = true;
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    std::printf("%lld\n", static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec);
    std::fflush(stdout);
    QCoreApplication::exit(0);
    return false;
  }

 private:
  bool done_ = false;
};
}  // namespace

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  QApplication::setFont(QFont(QStringLiteral("Helvetica"), 10));
  QMainWindow w;
  for (const char *title : {"&File", "&Logs", "&Tools", "&Help"}) w.menuBar()->addMenu(QString::fromLatin1(title));
  w.setCentralWidget(new QWidget);
  w.resize(672, 395);
  FirstPaint probe;
  w.installEventFilter(&probe);
  w.show();
  return QApplication::exec();
}
