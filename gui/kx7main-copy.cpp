// The frame's following of a mirror copy that runs in the unit: the copy
// timer's poll, and the report when the copy ends.
#include <QLabel>

#include "app/app-log.h"
#include "busy-scope.h"
#include "copy-page.h"
#include "kx7main.h"
#include "raid-unit-tab.h"
#include "unit/copy-state.h"
#include "unit/unit-state.h"

namespace kx7::gui {

namespace {
constexpr int COPY_POLL_MS = 1000;
}

void KX7Main::updateImageBackup() {
  if (timerSlotMustWait() || read_buffers(&record_, BUFF_ARRAY) != 0) {
    copy_timer_.start(COPY_POLL_MS);
    return;
  }
  const BusyScope busy(busy_);
  const copy_end end = classify_copy_end(&record_, stopped_by_user_);
  if (end == copy_end::running) {
    copy_page_->showProgress(decode_unit_state(&record_), raid_unit_tab_->percent());
    copy_timer_.start(COPY_POLL_MS);
    return;
  }
  const QByteArray source = product_name_.toLatin1();
  bool record_time = false;
  if (end == copy_end::ch1_failed || end == copy_end::ch2_failed) {
    const QString text = QStringLiteral("Channel %1 Failed During Rebuild").arg(end == copy_end::ch1_failed ? 1 : 2);
    warn(QStringLiteral("Mirror Failed"), text);
    write_kx7_app_log("Mirror Failed During Rebuild", text.toLatin1().constData());
    buzzer_control(&record_, 0);
  } else if (end == copy_end::stopped_by_user) {
    warn(QStringLiteral("Closing Background Op."), QStringLiteral("REBUILD TERMINATED BY USER"));
    write_kx7_app_log(source.constData(), "Mirror Copy Stopped By User");
    record_time = true;
  } else if (end == copy_end::completed) {
    ask({QMessageBox::Information, QStringLiteral("Mirror Copy Completed"),
         QStringLiteral("Mirror Copy Completed Succesfully."), QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok});
    write_kx7_app_log(source.constData(), "Mirror Copy Completed");
    record_time = true;
  } else if (end == copy_end::ended_silently) {
    record_time = true;
  }
  if (record_time) {
    last_image_time_ = QDateTime::currentDateTime();
    writeAppConfigFile();
  }
  copy_in_progress_ = false;
  backup_anim_.stop();
  setView(page::main_tabs, TAB_ARRAY);
}

}  // namespace kx7::gui
