// The frame's half of the status display: the reads that fill the Array and
// General tabs and the channel properties page, and the LEDs.
#include <QLabel>
#include <QMovie>

#include "images.h"
#include "kx7main.h"
#include "status-page.h"
#include "unit/unit-state.h"

namespace kx7::gui {

namespace {
const QString UNIT_UNREACHABLE = QStringLiteral("Unable to access KX7 unit.");
}

void KX7Main::loadArrayInfoIntoArrayTab() {
  if (readForView(BUFF_ARRAY) != 0) {
    warn(product_name_, UNIT_UNREACHABLE);
    return;
  }
  status_->showArray(decode_unit_state(&record_));
}

void KX7Main::loadGeneralKX7InfoIntoGeneralTab() {
  if (readForView(BUFF_CONFIG) != 0) {
    warn(product_name_, UNIT_UNREACHABLE);
    return;
  }
  status_->showGeneral(decode_unit_state(&record_));
}

void KX7Main::displayChannelProperties(int channel) {
  shown_channel_ = channel;
  if (read_buffers(&record_, BUFF_ARRAY) != 0)
    warn(product_name_, UNIT_UNREACHABLE);
  else
    status_->showChannel(decode_unit_state(&record_), channel);
  setView(page::channel_properties, TAB_CHANNEL_OPENED);
}

void KX7Main::setLEDOnLabel(QLabel *label, int state) {
  label->clear();
  label->setProperty("kx7led", state);
  switch (state) {
    case 0x01: label->setPixmap(image("GreenLed.gif")); break;
    case 0x02: label->setMovie(&green_anim_); break;
    case 0x10: label->setPixmap(image("RedLed.gif")); break;
    case 0x11: label->setPixmap(image("OrangeLed.gif")); break;
    case 0x20: label->setMovie(&red_anim_); break;
    case 0x33: label->setMovie(&orange_anim_); break;
    default: label->setPixmap(image("GreyLed.gif")); break;
  }
}

void KX7Main::setLEDS() {
  if (!timerSlotMustWait() && read_buffers(&record_, BUFF_ARRAY) == 0) {
    const unit_state s = decode_unit_state(&record_);
    const std::pair<QLabel *, int> leds[] = {
        {ChannelOneLED, s.channel(1).led}, {ChannelTwoLED, s.channel(2).led}, {StatusLED, s.status_led}};
    for (const auto &[label, state] : leds) {
      // An unchanged LED is left alone: a tick then repaints nothing.
      if (label->property("kx7led") != QVariant(state)) setLEDOnLabel(label, state);
    }
    // Only animations on show run; the others cost nothing between ticks.
    for (QMovie *movie : {&red_anim_, &orange_anim_, &green_anim_}) {
      const bool shown = ChannelOneLED->movie() == movie || ChannelTwoLED->movie() == movie || StatusLED->movie() == movie;
      if (shown && movie->state() != QMovie::Running) movie->start();
      if (!shown && movie->state() != QMovie::NotRunning) movie->stop();
    }
    followUnit(s);
  }
  led_timer_.start(ledPeriod());
}

}  // namespace kx7::gui
