// What a page or a flow asks of the window it sits in: the one device
// record and its reads, the dialog seam with the window's captions, the
// window's modes and views, and what the flows share: the busy count
// during which the window's timer slots wait, and the rule that they wait
// while a firmware upgrade runs. The window (KX7Main) is the one host;
// tests make their own.
#pragma once

#include <QString>

#include "busy-scope.h"
#include "dialogs.h"
#include "link/kx7.h"
#include "pages.h"

namespace kx7::gui {

class PageHost {
 public:
  virtual _kx7info *record() = 0;
  // A buffer for the view being filled into the record: the one start-up
  // has just read, or a new read. Returns what read_buffers returns.
  virtual int readForView(int sub) = 0;
  // A box through the seam; the window's timer slots wait while it is open.
  virtual Button ask(const Box &box) = 0;
  // The file dialog through the seam, as a box is.
  virtual QString openFile(const QString &caption, const QString &dir, const QString &filter) = 0;
  virtual const QString &productName() const = 0;
  virtual bool debugMode() const = 0;

  virtual void setView(page shown, int tab = TAB_NONE) = 0;
  // The page on show, as an index of the stack.
  virtual int lastStack() const = 0;
  // A timer slot must re-arm and return: a box or another slot runs, or a
  // firmware upgrade does (no exchange may come between two flash blocks).
  virtual bool timerSlotMustWait() const = 0;
  // Held over a slot's work or a box: the timer slots wait meanwhile.
  [[nodiscard]] BusyScope busy() { return BusyScope(busyCount()); }

  // A warning with an Ok button.
  void warn(const QString &caption, const QString &text);

 protected:
  ~PageHost() = default;
  virtual int &busyCount() = 0;
};

}  // namespace kx7::gui
