// The window's mirror copy: Sync's start with its caution question, Stop's
// stop, pause or continue, the copy timer that follows the copy on the copy
// page, the pending timer while the unit waits to start one, the report of
// the end, and around it the start-up's offer of a copy and the exit's
// question while one is followed. What to do is the core's copy flow
// (unit/copy-flow.h); this class words it in boxes and pages.
#pragma once

#include <QMovie>
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>

#include "page-host.h"
#include "unit/copy-flow.h"

namespace kx7::gui {

class CopyPage;

class CopyFlow : public QObject {
  Q_OBJECT

 public:
  // The copy timer: every poll of a copy followed, and the first poll of
  // one the window started, or joined running.
  static constexpr int COPY_POLL_MS = 1000;
  static constexpr int COPY_FIRST_POLL_MS = 3000;
  static constexpr int COPY_JOINED_FIRST_POLL_MS = 2000;
  // The pending timer, while the unit waits to start a copy.
  static constexpr int PENDING_POLL_MS = 1000;
  // The start-up's offer of a copy, once the window's other work lets it.
  static constexpr int MIRROR_CHECK_MS = 100;

  // What the flow reads from the window besides its host: the copy type
  // the Startup tab shows (Stop's question follows it), the percentage the
  // Raid Unit tab shows (the page's share line), and where the time of
  // the last image goes.
  struct Window {
    std::function<int()> copy_type_shown;
    std::function<int()> percent_shown;
    std::function<void()> record_last_image;
  };
  // unit: the unit the flow talks to; none: the host's record.
  CopyFlow(PageHost &host, CopyPage *page, Window window, copy_unit *unit = nullptr, QObject *parent = nullptr);

  void sync();
  // Stop while the copy page shows.
  void stop();
  // The copy timer's slot.
  void updateImageBackup();
  // The pending timer's slot.
  void rbldPendingWaitingForScan();
  // A copy already running when the window finds it.
  void joinRunningCopy();
  // A copy the state shows running, started elsewhere (another program,
  // the unit) and not followed yet, is joined: true when it was.
  bool joinStartedElsewhere(const unit_state &s);
  // At start-up a copy already running is followed at once; else the drives
  // are checked a moment later.
  void atStartUp(bool copy_running);
  // Drives that are not identical, or not mirrored, get the offer of a
  // copy now. Re-armed while the window's timer slots wait.
  void checkMirrorBroken();
  // The exit's question while a copy is followed: true when the program
  // may end (no copy, or Yes).
  bool exitConfirmed();
  // The copy timer or the pending timer runs, or the copy page shows.
  bool following() const;

  bool copyInProgress() const { return in_progress_; }
  QTimer *copyTimer() { return &copy_timer_; }
  QTimer *pendingTimer() { return &pending_timer_; }
  QMovie *animation() { return &animation_; }

 private:
  void startFollowing(int first_poll_ms);
  void reportEnd(const copy_poll &end);
  void sayNotStarted(const unit_state &before);

  PageHost &host_;
  CopyPage *page_;
  Window window_;
  std::unique_ptr<copy_unit> own_unit_;
  copy_unit &unit_;
  copy_follower follower_;
  bool in_progress_ = false;
  QTimer copy_timer_;
  QTimer pending_timer_;
  QMovie animation_;
};

}  // namespace kx7::gui
