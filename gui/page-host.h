// What a page asks of the window it sits in: the one device record and its
// reads, the dialog seam with the window's captions, and the window's
// modes. The window (KX7Main) is the one host.
#pragma once

#include <QString>

#include "dialogs.h"
#include "link/kx7.h"

namespace kx7::gui {

class PageHost {
 public:
  virtual _kx7info *record() = 0;
  // A buffer for the view being filled into the record: the one start-up
  // has just read, or a new read. Returns what read_buffers returns.
  virtual int readForView(int sub) = 0;
  // A box through the seam; the window's timer slots wait while it is open.
  virtual Button ask(const Box &box) = 0;
  virtual const QString &productName() const = 0;
  virtual bool debugMode() const = 0;

  // A warning with an Ok button.
  void warn(const QString &caption, const QString &text);

 protected:
  ~PageHost() = default;
};

}  // namespace kx7::gui
