// The frame's half of the mirror copy: Sync's start with its question,
// Stop's stop, pause or continue, the copy timer's poll and the report when
// the copy ends; and the status the LED timer's read brings, which opens
// the copy page for a copy started elsewhere.
#include <QComboBox>
#include <QLabel>
#include <QStackedWidget>
#include <QTabWidget>

#include "app/app-log.h"
#include "busy-scope.h"
#include "copy-page.h"
#include "kx7main.h"
#include "raid-unit-tab.h"
#include "startup-tab.h"
#include "status-page.h"
#include "unit/copy-state.h"
#include "link/field-map.h"
#include "unit/settings.h"

namespace kx7::gui {

namespace {

const QString UNIT_UNREACHABLE = QStringLiteral("Unable to access KX7 unit.");

// The full copy's question: its buttons carry the copy's own words.
constexpr Button STOP_COPY = QMessageBox::Abort;
constexpr Button PAUSE_COPY = QMessageBox::Ignore;
constexpr Button CONTINUE_COPY = QMessageBox::Cancel;

}  // namespace

void KX7Main::SyncButton_clicked() {
  const BusyScope busy(busy_);
  stopped_by_user_ = false;
  if (read_buffers(&record_, BUFF_ARRAY) != 0 || read_buffers(&record_, BUFF_CONFIG) != 0) {
    warn(product_name_, UNIT_UNREACHABLE);
    return;
  }
  const unit_state s = decode_unit_state(&record_);
  const QByteArray source = product_name_.toLatin1();
  if (!s.copy_running) {
    if (const int percent = partial_full_copy_percent(record_.config_buff); percent != 0) {
      const Button answer =
          ask({QMessageBox::Warning, QStringLiteral("Copy Less that 100%"),
               QStringLiteral("Caution! You are about to copy only %1% of the drive. You should change the copy "
                              "percent to 100% to assure that data will be identical. Are you sure you want to "
                              "rebuild the drive?")
                   .arg(percent),
               QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, QMessageBox::No});
      if (answer != QMessageBox::Yes) return;
      write_kx7_app_log(source.constData(), "User agreed to copy less than 100%.");
    }
    // An unanswered start counts only when the unit shows the copy.
    if (rebuild_compare_seen(&record_, RBLD_START) != 0) {
      warn(product_name_, QStringLiteral("Error copying active to non-active."));
      return;
    }
  }
  const QByteArray started =
      QStringLiteral("Started Mirror Copy from Ch %1 to Ch %2").arg(s.source_channel).arg(s.target_channel).toLatin1();
  write_kx7_app_log(source.constData(), started.constData());
  // A unit that still waits to start (pending) is watched from the first page.
  if (read_buffers(&record_, BUFF_ARRAY) == 0 && decode_unit_state(&record_).copy_pending) {
    pending_timer_.start(PENDING_POLL_MS);
    setView(page::main_tabs, TAB_ARRAY);
    return;
  }
  copy_page_->resetRebuilScreen();
  startFollowingCopy(COPY_FIRST_POLL_MS);
}

void KX7Main::StopButton_clicked() {
  if (last_stack_ == static_cast<int>(page::copy))
    stopOrPauseCopy();
  else if (last_stack_ == static_cast<int>(page::firmware))
    cancelFirmwareUpgrade();
}

// The question follows the copy type the Startup tab shows; a tab that
// holds no type gets the block copy's question, which only offers a stop.
// The command's result is not looked at: the next poll shows what the unit did.
void KX7Main::stopOrPauseCopy() {
  const bool full = startup_tab_->comboBoxImageCopyType->currentIndex() == cfg::COPY_FULL;
  Button answer = QMessageBox::NoButton;
  if (full) {
    answer = ask({QMessageBox::Question, QStringLiteral("Sync Data"),
                  QStringLiteral("Do you want to stop the copy, pause and continue later, or continue the copy now?"),
                  STOP_COPY | PAUSE_COPY | CONTINUE_COPY, CONTINUE_COPY, CONTINUE_COPY,
                  {{STOP_COPY, QStringLiteral("Stop")},
                   {PAUSE_COPY, QStringLiteral("Pause")},
                   {CONTINUE_COPY, QStringLiteral("Continue")}}});
  } else {
    const Button stop = ask({QMessageBox::Question, QStringLiteral("Sync Data (Block Copy)"),
                             QStringLiteral("Do you want to stop the copy"), QMessageBox::Yes | QMessageBox::No,
                             QMessageBox::No, QMessageBox::No});
    answer = stop == QMessageBox::Yes ? STOP_COPY : CONTINUE_COPY;
  }
  if (answer == STOP_COPY) {
    rebuild_compare(&record_, RBLD_STOP);
    copy_in_progress_ = false;
    stopped_by_user_ = true;
  } else if (answer == PAUSE_COPY) {
    rebuild_compare(&record_, RBLD_PAUSE);
    copy_in_progress_ = false;
  }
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

bool KX7Main::followingCopy() const {
  return copy_timer_.isActive() || pending_timer_.isActive() || last_stack_ == static_cast<int>(page::copy);
}

// A copy started by another program (or the unit) is followed as one
// running at start-up, unless the user is in the middle of editing (unsaved
// settings, the e-mail page): the page opens at a later tick.
void KX7Main::followUnit(const unit_state &s) {
  const bool editing = config_modified_ || last_stack_ == static_cast<int>(page::email);
  if (s.copy_running && !followingCopy() && !editing) {
    joinRunningCopy();
    return;
  }
  if (last_stack_ == static_cast<int>(page::main_tabs) && MainTabs->currentIndex() == TAB_ARRAY)
    status_->showArray(s);
  else if (last_stack_ == static_cast<int>(page::channel_properties))
    status_->showChannel(s, shown_channel_);
}

}  // namespace kx7::gui
