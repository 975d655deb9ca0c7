// The frame's half of the status display: the reads that fill the Array and
// General tabs and the channel properties page, and the LEDs.
#include <QLabel>
#include <QMovie>
#include <QTabWidget>

#include "copy-flow.h"
#include "images.h"
#include "kx7main-parts.h"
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
  parts_->status->showArray(decode_unit_state(&record_));
}

void KX7Main::loadGeneralKX7InfoIntoGeneralTab() {
  if (readForView(BUFF_CONFIG) != 0) {
    warn(product_name_, UNIT_UNREACHABLE);
    return;
  }
  parts_->status->showGeneral(decode_unit_state(&record_));
}

void KX7Main::displayChannelProperties(int channel) {
  shown_channel_ = channel;
  if (read_buffers(&record_, BUFF_ARRAY) != 0)
    warn(product_name_, UNIT_UNREACHABLE);
  else
    parts_->status->showChannel(decode_unit_state(&record_), channel);
  setView(page::channel_properties, TAB_CHANNEL_OPENED);
}

// Steady LEDs are images, blinking ones animations; the words say the same
// to a screen reader and in the tip.
void KX7Main::setLEDOnLabel(QLabel *label, int state) {
  struct Look {
    int state;
    const char *image;
    QMovie *movie;
    const char *words;
  };
  const Look looks[] = {
      {0x01, "GreenLed.gif", nullptr, "green"},          {0x02, nullptr, &green_anim_, "blinking green"},
      {0x10, "RedLed.gif", nullptr, "red"},              {0x11, "OrangeLed.gif", nullptr, "orange"},
      {0x20, nullptr, &red_anim_, "blinking red"},       {0x33, nullptr, &orange_anim_, "blinking orange"},
  };
  Look shown = {state, "GreyLed.gif", nullptr, "off"};
  for (const Look &look : looks)
    if (look.state == state) shown = look;
  label->clear();
  label->setProperty("kx7led", state);
  if (shown.movie != nullptr)
    label->setMovie(shown.movie);
  else
    label->setPixmap(image(shown.image));
  const QString said = label->accessibleName() + QStringLiteral(": ") + QString::fromLatin1(shown.words);
  label->setToolTip(said);
  label->setAccessibleDescription(said);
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

// A copy started by another program (or the unit) is followed as one
// running at start-up, unless the user is in the middle of editing (unsaved
// settings, the e-mail page): the page opens at a later tick.
void KX7Main::followUnit(const unit_state &s) {
  const bool editing = config_modified_ || last_stack_ == static_cast<int>(page::email);
  if (s.copy_running && !parts_->copy->following() && !editing) {
    parts_->copy->joinRunningCopy();
    return;
  }
  if (last_stack_ == static_cast<int>(page::main_tabs) && MainTabs->currentIndex() == TAB_ARRAY)
    parts_->status->showArray(s);
  else if (last_stack_ == static_cast<int>(page::channel_properties))
    parts_->status->showChannel(s, shown_channel_);
}

}  // namespace kx7::gui
