// Following a mirror copy that runs in the unit: page 3's progress, the
// time-remaining estimate and the report when the copy ends.
#include <QLabel>
#include <QProgressBar>
#include <QSpinBox>

#include "busy-scope.h"
#include "unit/copy-state.h"
#include "unit/field-map.h"
#include "unit/measures.h"
#include "app/app-log.h"
#include "kx7main.h"

namespace kx7 {

namespace {
// One poll a second while the copy runs or while the slot has to wait.
constexpr int COPY_POLL_MS = 1000;
}

// Clears the progress left from any earlier copy before the first poll fills the page.
void KX7Main::resetRebuilScreen() {
  textLabelRebuildHeader->setText(QStringLiteral("Starting Mirror Imaging"));
  textLabelRebuildTimeRemaining->setText(QStringLiteral("  - Calculating Time Remaining"));
  progressBarRebuild->setValue(0);
  textLabelTotalCompleted->clear();
}

// The baseline is kept in copy_baseline_ between calls. Plural words follow each count: hours 1
// and minutes 2 give "1 Hour 2 Minutes", while hours 2 and minutes 0 give "2 Hours " with nothing
// after it.
QString KX7Main::getTimeRemaining(unsigned long long done, unsigned long long total) {
  // Only what was copied since this window began following counts; until
  // some was there is no rate to go by.
  const copy_time_left left = follow_copy_time_left(&copy_baseline_, done, total, time(nullptr));
  if (left.calculating) return QStringLiteral("  - Calculating Time Remaining");
  QString text = QStringLiteral("  - Time Reamaining... ");
  if (left.remaining < 60) return text + QStringLiteral("Less than 1 Minute");
  if (left.hours > 0) text += QStringLiteral("%1 %2").arg(left.hours).arg(left.hours == 1 ? "Hour " : "Hours ");
  if (left.minutes > 0) text += QStringLiteral("%1 %2").arg(left.minutes).arg(left.minutes == 1 ? "Minute" : "Minutes");
  return text;
}

void KX7Main::updateImageBackup() {
  // A busy window and a failed read both just re-arm; nothing on the page changes.
  if (timerSlotMustWait() || read_buffers(&record_, BUFF_ARRAY) != 0) {
    copy_timer_.start(COPY_POLL_MS);
    return;
  }
  const BusyScope busy(busy_);
  // stopped_by_user_ is passed so that a stop asked for here can be told from other ends.
  const copy_end end = classify_copy_end(&record_, stopped_by_user_);
  if (end == copy_end::running) {
    // Active channel 0 copies channel 1 to 2 and 1 copies 2 to 1; any other value leaves the
    // header blank.
    const int source = record_.array_buff[arr::ACTIVE_CHANNEL];
    textLabelRebuildHeader->setText(source == 0   ? QStringLiteral("Performing Mirror Imaging from Ch 1 to Ch 2")
                                    : source == 1 ? QStringLiteral("Performing Mirror Imaging from Ch 2 to Ch 1")
                                                  : QString());
    const uint64_t done = get_sectors_done(&record_);
    const uint64_t total = get_sectors_total(&record_);
    progressBarRebuild->setValue(get_copy_percent_done(done, total));
    // The percentage is the Raid Unit tab's spin-box value, not a figure read from the unit.
    textLabelTotalCompleted->setText(QString::asprintf("%.1f GB Completed out of %.1f GB (%d%% of total capacity)",
                                                       static_cast<double>(sectors_to_gigs(done)),
                                                       static_cast<double>(sectors_to_gigs(total)),
                                                       spinBoxPercentCopy->value()));
    textLabelRebuildTimeRemaining->setText(getTimeRemaining(done, total));
    copy_timer_.start(COPY_POLL_MS);
    return;
  }
  const QByteArray source = product_name_.toLatin1();
  // A channel failure does not store the image time; a user stop, a completion and a silent end
  // do.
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
    // The time is written to the config file at once, so it is kept even if the program then
    // closes.
    last_image_time_ = QDateTime::currentDateTime();
    writeAppConfigFile();
  }
  copy_in_progress_ = false;
  backup_anim_.stop();
  // The copy timer is not re-armed, the animation stops and the window returns to view 0, 0.
  setView(0, 0);
}

}  // namespace kx7
