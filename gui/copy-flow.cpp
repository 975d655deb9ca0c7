/*
 * Runs a mirror copy through message boxes and two single-shot timers. sync asks start_copy to
 * begin. A copy the unit holds pending is polled by pending_timer_ until it runs, and
 * startFollowing then arms copy_timer_. Each copy-timer poll asks follower_ for progress and
 * re-arms itself until the copy ends, and reportEnd then shows the outcome. Slots that find the
 * host busy re-arm and try later. BusyScope on host_.busy() marks the sections that open boxes, so
 * other timer slots wait meanwhile. The unit is the one passed in or one this object owns over the
 * host's record.
 */
#include "copy-flow.h"

#include <QLabel>
#include <ctime>

#include "app/app-log.h"
#include "copy-page.h"
#include "link/field-map.h"

namespace kx7::gui {

namespace {

// One text shared by every place that cannot read the unit.
const QString UNIT_UNREACHABLE = QStringLiteral("Unable to access KX7 unit.");

// The full copy's question: its buttons carry the copy's own words.
constexpr Button STOP_COPY = QMessageBox::Abort;
constexpr Button PAUSE_COPY = QMessageBox::Ignore;
// Continue is also the default and Escape's answer, so closing the box lets the copy run on.
constexpr Button CONTINUE_COPY = QMessageBox::Cancel;

// With no unit given, one is built over the host's record and owned through own; the reference
// returned stays valid as long as own holds it.
copy_unit &unit_or_own(copy_unit *given, std::unique_ptr<copy_unit> &own, _kx7info *record) {
  if (given != nullptr) return *given;
  own = std::make_unique<record_copy_unit>(record);
  return *own;
}

// Wall-clock seconds passed to the follower's poll.
int64_t now() { return static_cast<int64_t>(time(nullptr)); }

}  // namespace

// own_unit_ is declared before unit_, so it is constructed before unit_or_own assigns to it;
// follower_ comes after and is handed the chosen unit.
CopyFlow::CopyFlow(PageHost &host, CopyPage *page, Window window, copy_unit *unit, QObject *parent)
    : QObject(parent),
      host_(host),
      page_(page),
      window_(std::move(window)),
      unit_(unit_or_own(unit, own_unit_, host.record())),
      follower_(unit_) {
  connect(&copy_timer_, &QTimer::timeout, this, &CopyFlow::updateImageBackup);
  connect(&pending_timer_, &QTimer::timeout, this, &CopyFlow::rbldPendingWaitingForScan);
  // Both timers fire once, so each slot decides for itself whether to poll again.
  for (QTimer *t : {&copy_timer_, &pending_timer_}) t->setSingleShot(true);
  page_->textLabelRebuildBackupAnimation->setMovie(&animation_);
}

void CopyFlow::sync() {
  // Held for the whole start, so timer slots wait while its question and warning boxes are open.
  const BusyScope busy = host_.busy();
  copy_start_callbacks cb;
  // start_copy calls this with the configured percent; only Yes goes ahead, and Escape answers No.
  cb.confirm_partial = [this](int percent) {
    return host_.ask({QMessageBox::Warning, QStringLiteral("Copy Less that 100%"),
                      QStringLiteral("Caution! You are about to copy only %1% of the drive. You should change the "
                                     "copy percent to 100% to assure that data will be identical. Are you sure you "
                                     "want to rebuild the drive?")
                          .arg(percent),
                      QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, QMessageBox::No}) == QMessageBox::Yes;
  };
  // The Latin-1 bytes live in source for the whole call, so the pointer passed stays valid.
  const QByteArray source = host_.productName().toLatin1();
  unit_state before;
  switch (start_copy(unit_, source.constData(), cb, &before)) {
    case copy_start::unreadable:
      host_.warn(host_.productName(), UNIT_UNREACHABLE);
      return;
    case copy_start::declined:
      return;
    case copy_start::not_started:
      sayNotStarted(before);
      return;
    case copy_start::started:
      break;
  }
  // A unit that still waits to start (pending) is watched from the first page.
  unit_state s;
  // A failed read, or a copy that is not pending, falls through to following it at once.
  if (unit_.read(false, &s) == 0 && s.copy_pending) {
    pending_timer_.start(PENDING_POLL_MS);
    host_.setView(page::main_tabs, TAB_ARRAY);
    return;
  }
  page_->resetRebuilScreen();
  startFollowing(COPY_FIRST_POLL_MS);
}

// A unit that refuses the start beside a failed or missing drive has its
// reason: the drive to replace is named.
void CopyFlow::sayNotStarted(const unit_state &before) {
  // When no channel is failed or absent, the box shows only this first line.
  QString text = QStringLiteral("Error copying active to non-active.");
  for (const channel_view &ch : before.channels) {
    if (ch.state == channel_state::failed)
      text += QStringLiteral("\n\nChannel %1 Failed: a copy needs a working drive on both channels.").arg(ch.number);
    else if (ch.state == channel_state::absent)
      text += QStringLiteral("\n\nChannel %1 has no drive: a copy needs a working drive on both channels.")
                  .arg(ch.number);
  }
  host_.warn(host_.productName(), text);
}

// The question follows the copy type the Startup tab shows; a tab that
// holds no type gets the block copy's question, which only offers a stop.
// The next poll shows what the unit did.
void CopyFlow::stop() {
  Button answer = QMessageBox::NoButton;
  if (window_.copy_type_shown() == cfg::COPY_FULL) {
    answer = host_.ask({QMessageBox::Question, QStringLiteral("Sync Data"),
                        QStringLiteral("Do you want to stop the copy, pause and continue later, or continue the "
                                       "copy now?"),
                        STOP_COPY | PAUSE_COPY | CONTINUE_COPY, CONTINUE_COPY, CONTINUE_COPY,
                        {{STOP_COPY, QStringLiteral("Stop")},
                         {PAUSE_COPY, QStringLiteral("Pause")},
                         {CONTINUE_COPY, QStringLiteral("Continue")}}});
  } else {
    const Button stop = host_.ask({QMessageBox::Question, QStringLiteral("Sync Data (Block Copy)"),
                                   QStringLiteral("Do you want to stop the copy"), QMessageBox::Yes | QMessageBox::No,
                                   QMessageBox::No, QMessageBox::No});
    // Yes maps to stop; No or Escape maps to continue, which does nothing below.
    answer = stop == QMessageBox::Yes ? STOP_COPY : CONTINUE_COPY;
  }
  // Continue leaves in_progress_ and the copy timer untouched; the next poll carries on.
  if (answer == STOP_COPY) {
    follower_.stop();
    in_progress_ = false;
  } else if (answer == PAUSE_COPY) {
    follower_.pause();
    in_progress_ = false;
  }
}

void CopyFlow::updateImageBackup() {
  // Re-armed without polling, so no read happens while a box or another slot is active.
  if (host_.timerSlotMustWait()) {
    copy_timer_.start(COPY_POLL_MS);
    return;
  }
  const copy_poll p = follower_.poll(now());
  // No answer from the unit: just try again a second later, without marking the window busy.
  if (p.kind == copy_poll::unanswered) {
    copy_timer_.start(COPY_POLL_MS);
    return;
  }
  // Busy from here, so the end report's boxes hold back other timer slots.
  const BusyScope busy = host_.busy();
  if (p.kind == copy_poll::running) {
    page_->showProgress(p.state, p.left, window_.percent_shown());
    copy_timer_.start(COPY_POLL_MS);
    return;
  }
  // The timer is not re-armed, so following ends here.
  reportEnd(p);
}

// Any other end, such as a silent one, shows no box but still clears state and returns to the
// Array tab.
void CopyFlow::reportEnd(const copy_poll &p) {
  const QByteArray source = host_.productName().toLatin1();
  if (p.end == copy_end::ch1_failed || p.end == copy_end::ch2_failed) {
    const QString text = QStringLiteral("Channel %1 Failed During Rebuild").arg(p.end == copy_end::ch1_failed ? 1 : 2);
    host_.warn(QStringLiteral("Mirror Failed"), text);
    write_kx7_app_log("Mirror Failed During Rebuild", text.toLatin1().constData());
    buzzer_control(host_.record(), 0);
  } else if (p.end == copy_end::stopped_by_user) {
    host_.warn(QStringLiteral("Closing Background Op."), QStringLiteral("REBUILD TERMINATED BY USER"));
    write_kx7_app_log(source.constData(), "Mirror Copy Stopped By User");
  } else if (p.end == copy_end::completed) {
    host_.ask({QMessageBox::Information, QStringLiteral("Mirror Copy Completed"),
               QStringLiteral("Mirror Copy Completed Succesfully."), QMessageBox::Ok, QMessageBox::Ok,
               QMessageBox::Ok});
    write_kx7_app_log(source.constData(), "Mirror Copy Completed");
  }
  // Only ends the follower marks this way store the time of the last image.
  if (p.records_last_image) window_.record_last_image();
  in_progress_ = false;
  animation_.stop();
  host_.setView(page::main_tabs, TAB_ARRAY);
}

void CopyFlow::rbldPendingWaitingForScan() {
  unit_state s;
  // Each of the three conditions re-arms the timer; following starts only once the unit reports
  // the copy running.
  if (host_.timerSlotMustWait() || unit_.read(false, &s) != 0 || !s.copy_running) {
    pending_timer_.start(PENDING_POLL_MS);
    return;
  }
  const BusyScope busy = host_.busy();
  page_->resetRebuilScreen();
  startFollowing(COPY_FIRST_POLL_MS);
}

void CopyFlow::joinRunningCopy() {
  page_->resetRebuilScreen();
  page_->textLabelRebuildTimeRemaining->setText(QStringLiteral("Mirror Backup In Progress"));
  startFollowing(COPY_JOINED_FIRST_POLL_MS);
}

bool CopyFlow::joinStartedElsewhere(const unit_state &s) {
  // following() keeps a copy already followed, or waited on, from being started twice.
  if (!s.copy_running || following()) return false;
  joinRunningCopy();
  return true;
}

void CopyFlow::atStartUp(bool copy_running) {
  if (copy_running)
    joinRunningCopy();
  else
    QTimer::singleShot(MIRROR_CHECK_MS, this, &CopyFlow::checkMirrorBroken);
}

// The question follows the unit's mirror bytes: a copy cannot mend a
// failed or missing drive, which the Array tab shows instead.
void CopyFlow::checkMirrorBroken() {
  // Re-armed through singleShot, so the offer waits until no box or slot is active.
  if (host_.timerSlotMustWait()) {
    QTimer::singleShot(MIRROR_CHECK_MS, this, &CopyFlow::checkMirrorBroken);
    return;
  }
  const BusyScope busy = host_.busy();
  unit_state s;
  // A failed read asks nothing; so do drives that are both mirrored and identical.
  if (unit_.read(false, &s) != 0 || (s.mirror_mode && s.data_identical)) return;
  const Button answer =
      host_.ask({QMessageBox::Question, QStringLiteral("Mirror Drives"),
                 QStringLiteral("Your Primary and Mirror Drives are not identical. Do you want to copy the drives now?"),
                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No, QMessageBox::No});
  if (answer == QMessageBox::Yes) sync();
}

bool CopyFlow::exitConfirmed() {
  // With no copy followed, the window may close without a question.
  if (!in_progress_) return true;
  return host_.ask({QMessageBox::Question, QStringLiteral("Confirm Exit"),
                    QStringLiteral("A Mirror Copy is in progress.\n"
                                   "Closing this program will NOT abort the Background Copy.\n"
                                   "Exit now?"),
                    QMessageBox::Yes | QMessageBox::No, QMessageBox::No, QMessageBox::No}) == QMessageBox::Yes;
}

// Following begins: no stop is asked of this copy yet, and its first poll
// is where the time estimate starts.
void CopyFlow::startFollowing(int first_poll_ms) {
  // Set before the timer starts, so exitConfirmed asks from the first poll on.
  in_progress_ = true;
  follower_.restart();
  page_->startFollowing();
  copy_timer_.start(first_poll_ms);
  animation_.start();
  host_.setView(page::copy);
}

bool CopyFlow::following() const {
  // The copy page counts even with both timers stopped, for example between a poll and its report.
  return copy_timer_.isActive() || pending_timer_.isActive() || host_.lastStack() == static_cast<int>(page::copy);
}

}  // namespace kx7::gui
