// The frame's LEDs, and the unit state each LED tick reads: it also keeps
// the status on show up to date and opens the copy page for a copy started
// elsewhere.
#include <QLabel>
#include <QMovie>

#include "images.h"
#include "kx7main-parts.h"
#include "unit/unit-state.h"

namespace kx7::gui {

namespace {

// A copy started by another program (or the unit) is followed as one
// running at start-up, unless the user is in the middle of editing (unsaved
// settings, the e-mail page): the page opens at a later tick.
void follow_unit(KX7MainParts &p, const unit_state &s) {
  const bool editing = p.save->modified() || p.last_stack == static_cast<int>(page::email);
  if (!editing && p.copy->joinStartedElsewhere(s)) return;
  p.status_flow->follow(s);
}

}  // namespace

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
      {0x01, "GreenLed.gif", nullptr, "green"},
      {0x02, nullptr, &parts_->green_anim, "blinking green"},
      {0x10, "RedLed.gif", nullptr, "red"},
      {0x11, "OrangeLed.gif", nullptr, "orange"},
      {0x20, nullptr, &parts_->red_anim, "blinking red"},
      {0x33, nullptr, &parts_->orange_anim, "blinking orange"},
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
  KX7MainParts &p = *parts_;
  if (!timerSlotMustWait() && read_buffers(&p.record, BUFF_ARRAY) == 0) {
    const unit_state s = decode_unit_state(&p.record);
    const std::pair<QLabel *, int> leds[] = {
        {p.ChannelOneLED, s.channel(1).led}, {p.ChannelTwoLED, s.channel(2).led}, {p.StatusLED, s.status_led}};
    for (const auto &[label, state] : leds) {
      // An unchanged LED is left alone: a tick then repaints nothing.
      if (label->property("kx7led") != QVariant(state)) setLEDOnLabel(label, state);
    }
    // Only animations on show run; the others cost nothing between ticks.
    for (QMovie *movie : {&p.red_anim, &p.orange_anim, &p.green_anim}) {
      const bool shown = p.ChannelOneLED->movie() == movie || p.ChannelTwoLED->movie() == movie ||
                         p.StatusLED->movie() == movie;
      if (shown && movie->state() != QMovie::Running) movie->start();
      if (!shown && movie->state() != QMovie::NotRunning) movie->stop();
    }
    follow_unit(p, s);
  }
  p.led_timer.start(p.ledPeriod());
}

QTimer *KX7Main::ledTimer() { return &parts_->led_timer; }
QMovie *KX7Main::redAnimation() { return &parts_->red_anim; }
QMovie *KX7Main::orangeAnimation() { return &parts_->orange_anim; }
QMovie *KX7Main::greenAnimation() { return &parts_->green_anim; }

}  // namespace kx7::gui
