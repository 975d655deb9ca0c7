/*
 * Reads a buffer through the reader, decodes it into a unit state and hands it to the status page,
 * with a warning when the read fails; follow() redraws the view on show from a state read
 * elsewhere.
 */
#include "status-flow.h"

#include <QTabWidget>

#include "status-page.h"

namespace kx7::gui {

StatusFlow::StatusFlow(PageHost &host, StatusPage *page, QTabWidget *tabs, unit_reader read, QObject *parent)
    : QObject(parent), host_(host), page_(page), tabs_(tabs), read_(std::move(read)) {
  if (read_) return;
  // The default reader keeps a reference to the host, which must outlive the flow, and decodes the
  // state only when the read returns 0.
  read_ = [&host](int sub, unit_state *s) {
    const int result = host.readForView(sub);
    if (result == 0) *s = decode_unit_state(host.record());
    return result;
  };
}

bool StatusFlow::read(int sub, unit_state *s) {
  if (read_(sub, s) == 0) return true;
  host_.warn(host_.productName(), QStringLiteral("Unable to access KX7 unit."));
  return false;
}

void StatusFlow::loadArray() {
  unit_state s;
  if (read(BUFF_ARRAY, &s)) page_->showArray(s);
}

void StatusFlow::loadGeneral() {
  unit_state s;
  if (read(BUFF_CONFIG, &s)) page_->showGeneral(s);
}

void StatusFlow::openChannel(int channel) {
  shown_channel_ = channel;
  unit_state s;
  if (read(BUFF_ARRAY, &s)) page_->showChannel(s, channel);
  // The channel page is shown even when the read failed.
  host_.setView(page::channel_properties, TAB_CHANNEL_OPENED);
}

void StatusFlow::follow(const unit_state &s) {
  if (host_.lastStack() == static_cast<int>(page::main_tabs) && tabs_->currentWidget() == page_->arrayTab())
    page_->showArray(s);
  else if (host_.lastStack() == static_cast<int>(page::channel_properties))
    page_->showChannel(s, shown_channel_);
}

}  // namespace kx7::gui
