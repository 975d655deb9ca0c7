#include "mail-wait.h"

#include <QApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <algorithm>

#include "base/clock.h"

namespace kx7::gui {

namespace {

// Eats the mouse and key events meant for one window while it lives, and
// shows the busy cursor. Other windows (a box a timer opens) still answer.
class InputHold : public QObject {
 public:
  explicit InputHold(QWidget *window) : window_(window) {
    qApp->installEventFilter(this);
    QApplication::setOverrideCursor(Qt::BusyCursor);
  }
  ~InputHold() override { QApplication::restoreOverrideCursor(); }

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (!is_input(event->type())) return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    if (widget == nullptr || widget->window() != window_) return false;
    // A shortcut the focus widget takes for itself goes no further.
    if (event->type() == QEvent::ShortcutOverride) event->accept();
    return true;
  }

 private:
  static bool is_input(QEvent::Type type) {
    switch (type) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::ShortcutOverride:
      case QEvent::Shortcut:
      case QEvent::Wheel:
      case QEvent::ContextMenu:
      case QEvent::TouchBegin:
        return true;
      default:
        return false;
    }
  }

  QWidget *window_;
};

}  // namespace

std::optional<int> wait_for_mail(QWidget *window, int start_result, email_sending &sending) {
  if (sending.pid <= 0) return start_result;
  if (!read_email_report(&sending)) {
    const InputHold hold(window);
    QEventLoop loop;
    bool done = false;
    const auto look = [&] {
      if (done || !read_email_report(&sending)) return;
      done = true;
      loop.quit();
    };
    QSocketNotifier report(sending.report.get(), QSocketNotifier::Read);
    QObject::connect(&report, &QSocketNotifier::activated, &loop, look);
    // The child's own time limit ends the wait even if the pipe never speaks.
    QTimer limit;
    limit.setSingleShot(true);
    const auto arm = [&] {
      limit.start(static_cast<int>(std::max<long long>(1, sending.deadline_ms - monotonic_ms())));
    };
    QObject::connect(&limit, &QTimer::timeout, &loop, [&] {
      look();
      if (!done) arm();  // a timer may come a little early
    });
    arm();
    loop.exec();
    if (!done) {
      stop_email_general(&sending);
      return std::nullopt;
    }
  }
  return finish_email_general(&sending);
}

QString with_mail_reason(const QString &text) {
  const QString reason = QString::fromUtf8(last_email_error());
  return reason.isEmpty() ? text : text + QStringLiteral("\n\n") + reason;
}

}  // namespace kx7::gui
