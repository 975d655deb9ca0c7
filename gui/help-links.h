// The frame's web links and Help menu entries: each opens a page of the
// maker's web site in a browser of its own, and tells where it leads.
#pragma once

#include <QString>
#include <array>

#include "page-host.h"

class QListWidget;
class QWidget;

namespace kx7::gui {

class HelpLinks {
 public:
  HelpLinks(PageHost &host, QWidget *window) : host_(host), window_(window) {}

  // The four link buttons down the frame's left side, each opening its page.
  void buildLinks(QWidget *frame);
  // The links with their images, as the first page shows them, or hidden.
  void showLinks(bool shown);

  // The address the link or Help entry of that object name opens.
  static QString address(const char *object_name);
  // Opens it; warns at once when no browser starts.
  void open(const char *object_name);
  // The tips of the links and Help entries among these: where each leads.
  static void describe(const QList<QObject *> &links);

 private:
  PageHost &host_;
  QWidget *window_;
  std::array<QListWidget *, 4> links_{};
};

}  // namespace kx7::gui
