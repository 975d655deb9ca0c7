// The Logs menu: view, mail and clear each of the six logs. A device log is
// read from the unit first; the viewer runs on its own; a mail is sent by a
// child while the window waits without freezing.
#pragma once

#include <QObject>

#include "logs/device-logs.h"
#include "page-host.h"

class QMenu;
class QWidget;

namespace kx7::gui {

enum class log_action { view, mail, clear };

class LogsMenu : public QObject {
  Q_OBJECT

 public:
  // window: where the mail's wait holds back the mouse and keys.
  LogsMenu(PageHost &host, QWidget *window);

  // The six logs' submenus, each entry under its own object name.
  void build(QMenu *logs);
  // The one slot every entry comes to.
  void run(log_id id, log_action action);

  void showLog(log_id id);
  void clearOneLog(log_id id);
  void sendLogInEmail(log_id id);

 private:
  PageHost &host_;
  QWidget *window_;
};

}  // namespace kx7::gui
