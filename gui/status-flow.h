// The reads behind the status display: the Array and General tabs and the
// channel properties page filled from the unit when they are opened, and
// kept up with the state each LED tick reads.
#pragma once

#include <QObject>
#include <functional>

#include "page-host.h"
#include "unit/unit-state.h"

class QTabWidget;

namespace kx7::gui {

class StatusPage;

class StatusFlow : public QObject {
  Q_OBJECT

 public:
  // Reads the buffer for the view being filled (BUFF_ARRAY or BUFF_CONFIG)
  // and decodes the record: 0, else what read_buffers returned.
  using unit_reader = std::function<int(int sub, unit_state *)>;
  // tabs: the window's tab widget that holds the page's Array tab. read:
  // the unit the flow reads; none: the host's record, by readForView.
  StatusFlow(PageHost &host, StatusPage *page, QTabWidget *tabs, unit_reader read = {}, QObject *parent = nullptr);

  void loadArray();
  void loadGeneral();
  // Fills the channel's properties and shows their page, which says the
  // unit cannot be read over the values it had.
  void openChannel(int channel);
  // A state read meanwhile, shown on the Array tab or the properties page
  // when one of them is on show.
  void follow(const unit_state &s);

 private:
  // The view's state, or the unreachable unit's warning.
  bool read(int sub, unit_state *s);

  PageHost &host_;
  StatusPage *page_;
  QTabWidget *tabs_;
  unit_reader read_;
  int shown_channel_ = 0;  // the channel whose properties page was filled last
};

}  // namespace kx7::gui
