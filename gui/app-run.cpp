#include "app-run.h"

#include <QApplication>

#include "app-setup.h"
#include "dialogs.h"
#include "link/kx7.h"
#include "kx7main.h"

namespace kx7::gui {

int run_kx7_app(QApplication &app, Dialogs &dialogs, const std::function<void(KX7Main &)> &before_show) {
  // Qt has taken its own options out already; only the first eight
  // characters of what is left count ("--serialport" also selects it).
  const QStringList args = QApplication::arguments();
  set_use_serial_only(args.size() > 1 && args.at(1).left(8) == QLatin1String("--serial") ? 1 : 0);
  gui::set_up_application_look();
  KX7Main window(&dialogs);
  if (window.startupResult() != startup_result::ok) return STARTUP_FAILED_EXIT;
  if (before_show) before_show(window);
  window.show();
  window.setMainQApplication(&app);
  return QApplication::exec();
}

int kx7_app_main(int argc, char **argv, const std::function<void(KX7Main &)> &before_show) {
  QApplication app(argc, argv);
  QtDialogs dialogs;
  return run_kx7_app(app, dialogs, before_show);
}

}  // namespace kx7::gui
