#include "app-run.h"

#include <QApplication>
#include <QFile>

#include "app-setup.h"
#include "dialogs.h"
#include "link/kx7.h"
#include "link/unit-name.h"
#include "kx7main.h"

namespace kx7::gui {

int run_kx7_app(QApplication &app, Dialogs &dialogs, const std::function<void(KX7Main &)> &before_show) {
  // Qt has taken its own options out already. "--unit PATH" names the
  // unit; of what is left, only the first eight characters of the first
  // argument count ("--serialport" also selects the serial ports).
  QStringList args = QApplication::arguments();
  if (const qsizetype unit_at = args.indexOf(QLatin1String("--unit")); unit_at > 0 && unit_at + 1 < args.size()) {
    set_unit_option(QFile::encodeName(args.at(unit_at + 1)).constData());
    args.remove(unit_at, 2);
  }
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
