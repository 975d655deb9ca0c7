// The status display: Array and General tabs, the channel properties page,
// the hover colours of the channel header boxes and the LEDs.
#include "main-status.h"

#include <QLabel>
#include <QListWidget>
#include <QStackedWidget>
#include <QTabWidget>

#include "unit/copy-state.h"
#include "unit/custom-strings.h"
#include "unit/field-map.h"
#include "unit/measures.h"
#include "images.h"
#include "kx7main.h"

namespace kx7 {

namespace {

// The normal colour of a channel header's text. checkMousePosition switches it to LINK_HOVER while
// the mouse is over an enabled box.
const QColor LINK_NAVY(0, 0, 103);
const QColor LINK_HOVER(100, 149, 237);

// Every per-channel setter below returns without touching its label for an invalid channel, so the
// label keeps its old text.
bool valid_channel(int channel) { return get_ch_offset_from_channel_num(channel) >= 0; }

// palette() hands back a copy, so the changed copy must be set back for it to take effect.
void set_colour(QLabel *label, const QColor &colour) {
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, colour);
  label->setPalette(pal);
}

// The strings are compared by pointer, not by text: a match needs get_mirror_stat to return the
// very pointer stored in mirror_status. Anything else gives index 0.
int mirror_index(const _kx7info *info) {
  const char *text = get_mirror_stat(info);
  for (int i = 0; i < 3; ++i)
    if (text == mirror_status[i]) return i;
  return 0;
}

}  // namespace

QColor mirror_status_colour(int index) {
  static const QColor colours[3] = {QColor(255, 0, 0), QColor(186, 186, 0), QColor(0, 128, 0)};
  // Out-of-range indexes fall back to entry 0. For example, index 2 gives green (0,128,0), and
  // index 5 gives red (255,0,0).
  return colours[index >= 0 && index < 3 ? index : 0];
}

void get_kx7_prod_type(const _kx7info *info, QLabel *label) {
  label->setText(QString::fromLatin1(get_product_type(info)));
}

void get_kx7_ser_num(const _kx7info *info, QLabel *label) {
  label->setText(QString::fromLatin1(get_adapter_ser_num(info)));
}

void get_kx7_host_type(const _kx7info *info, QLabel *label) { label->setText(QString::fromLatin1(get_host_type(info))); }

void get_kx7_firm_fpga_levels(const _kx7info *info, QLabel *fw_base, QLabel *fw_upgrade, QLabel *fpga_base,
                              QLabel *fpga_upgrade) {
  // Each level is built from two consecutive config_buff bytes, at offset and offset+1.
  const std::pair<QLabel *, int> levels[] = {
      {fw_base, cfg::FW_BASE}, {fw_upgrade, cfg::FW_UPGRADE}, {fpga_base, cfg::FPGA_BASE}, {fpga_upgrade, cfg::FPGA_UPGRADE}};
  for (const auto &[label, offset] : levels) {
    // The buffer is reused on each pass; QString::fromLatin1 copies the text before the next pass
    // overwrites it.
    char text[16];
    label->setText(QString::fromLatin1(
        get_str_kx7_bios_rev(info->config_buff[offset], info->config_buff[offset + 1], text)));
  }
}

void get_textLabelArrayType(QLabel *label, const _kx7info *info) {
  label->setText(QString::fromLatin1(get_array_type(info)));
}

void get_textLabelArrayStatus(QLabel *label, const _kx7info *info) {
  label->setText(QString::fromLatin1(get_array_status(info)));
}

void get_textLabelMirrorStatus(QLabel *label, const _kx7info *info) {
  // Both the text and the colour come from the same index, so they always agree.
  const int index = mirror_index(info);
  label->setText(QString::fromLatin1(mirror_status[index]));
  set_colour(label, mirror_status_colour(index));
}

void get_ch_info(QListWidget *box, QLabel *label, const _kx7info *info, int channel) {
  if (!valid_channel(channel)) return;
  // An absent channel's box is disabled, which also keeps checkMousePosition from lighting it, and
  // its drive label is emptied.
  if (!channel_present(info, channel)) {
    box->setEnabled(false);
    label->clear();
    return;
  }
  box->setEnabled(true);
  // For example, channel 1 gives "Channel 1 (" followed by the mode from get_ch_mode and then
  // "):". Only the box's first item is rewritten, and the same text becomes the box's accessible
  // name.
  const QString text = QStringLiteral("Channel %1 (%2):").arg(channel).arg(QString::fromLatin1(get_ch_mode(info, channel)));
  box->item(0)->setText(text);
  box->setAccessibleName(text);
  get_ch_model(label, channel, info);
}

void get_ch_model(QLabel *label, int channel, const _kx7info *info) {
  // The qualified call picks the getter taking (info, channel), not this label overload of the
  // same name.
  if (valid_channel(channel)) label->setText(QString::fromLatin1(kx7::get_ch_model(info, channel)));
}

void get_ch_ser(QLabel *label, int channel, const _kx7info *info) {
  if (valid_channel(channel)) label->setText(QString::fromLatin1(get_ch_ser_num(info, channel)));
}

void get_ch_size_g(QLabel *label, int channel, const _kx7info *info) {
  // The value is cast to double to match %f, and is shown to one decimal: 74.53 becomes "74.5 GB".
  if (valid_channel(channel)) label->setText(QString::asprintf("%.1f GB", static_cast<double>(get_ch_capacity(info, channel))));
}

void get_ch_err_count(QLabel *label, int channel, const _kx7info *info) {
  if (valid_channel(channel)) label->setText(QString::number(kx7::get_ch_err_count(info, channel)));
}

void KX7Main::loadArrayInfoIntoArrayTab() {
  // When the read fails, a warning is shown and every label keeps its previous text.
  if (readForView(BUFF_ARRAY) != 0) {
    warn(product_name_, QStringLiteral("Unable to access KX7 unit."));
    return;
  }
  get_textLabelArrayType(textLabelArrayType, &record_);
  get_textLabelArrayStatus(textLabelArrayStatus, &record_);
  get_ch_info(listBoxCh1Header, textLabelChl1Drive, &record_, 1);
  get_ch_info(listBoxCh2Header, textLabelChl2Drive, &record_, 2);
  get_textLabelMirrorStatus(textLabelMirrorStatus, &record_);
}

void KX7Main::loadGeneralKX7InfoIntoGeneralTab() {
  if (readForView(BUFF_CONFIG) != 0) {
    warn(product_name_, QStringLiteral("Unable to access KX7 unit."));
    return;
  }
  get_kx7_prod_type(&record_, textLabelProductType);
  get_kx7_host_type(&record_, textLabelHostType);
  get_kx7_ser_num(&record_, textLabelKX7SerNum);
  get_kx7_firm_fpga_levels(&record_, textLabelFirmwareBase, textLabelFirmwareUpgrade, textLabelFPGABase,
                           textLabelFPGAUpgrade);
  textLabelConnectionType->setText(QString::fromLatin1(get_connection_type(&record_)));
}

void KX7Main::displayChannelProperties(int channel) {
  // The buffer is read with read_buffers, not readForView.
  if (read_buffers(&record_, BUFF_ARRAY) != 0) {
    warn(product_name_, QStringLiteral("Unable to access KX7 unit."));
  } else {
    textLabelChPropHeader->setText(QStringLiteral("Channel %1 Properties").arg(channel));
    get_ch_model(textLabelModelNum, channel, &record_);
    get_ch_ser(textLabelSerNum, channel, &record_);
    get_ch_size_g(textLabelCapacityG, channel, &record_);
    get_ch_err_count(textLabelErrCtr, channel, &record_);
  }
  // The view switches whether or not the read succeeded; after a failure, the page shows the
  // labels from the last successful read.
  setView(1, 1);
}

void KX7Main::listBoxCh1Header_clicked(QListWidgetItem *) { displayChannelProperties(1); }

void KX7Main::listBoxCh2Header_clicked(QListWidgetItem *) { displayChannelProperties(2); }

// Driven by the boxes' enter and leave events: a box that can be opened
// turns light blue under the mouse, as a link does.
void KX7Main::checkMousePosition() {
  // Only the Array tab of the first page shows these boxes; on any other view the colours are left
  // as they are.
  if (MainWidgetStack->currentIndex() != 0 || MainTabs->currentIndex() != 0) return;
  for (QListWidget *box : {listBoxCh1Header, listBoxCh2Header}) {
    const bool lit = box->isEnabled() && box == hovered_box_;
    box->item(0)->setForeground(lit ? LINK_HOVER : LINK_NAVY);
  }
}

void KX7Main::setLEDOnLabel(QLabel *label, int state) {
  // Clearing first drops the previous pixmap or movie. The kx7led property records the state that
  // setLEDS compares against.
  label->clear();
  label->setProperty("kx7led", state);
  switch (state) {
    case 0x01: label->setPixmap(gui::image("GreenLed.gif")); break;
    case 0x02: label->setMovie(&green_anim_); break;
    case 0x10: label->setPixmap(gui::image("RedLed.gif")); break;
    case 0x11: label->setPixmap(gui::image("OrangeLed.gif")); break;
    case 0x20: label->setMovie(&red_anim_); break;
    case 0x33: label->setMovie(&orange_anim_); break;
    // Any state not listed, 0 included, shows the grey LED.
    default: label->setPixmap(gui::image("GreyLed.gif")); break;
  }
}

void KX7Main::setLEDS() {
  // A tick that must wait, or whose read fails, changes no LED, but it still re-arms the timer
  // below.
  if (!timerSlotMustWait() && read_buffers(&record_, BUFF_ARRAY) == 0) {
    const std::pair<QLabel *, int> leds[] = {{ChannelOneLED, arr::CH1_BLOCK + chb::LED},
                                             {ChannelTwoLED, arr::CH2_BLOCK + chb::LED},
                                             {StatusLED, arr::STATUS_LED}};
    for (const auto &[label, offset] : leds) {
      const int state = record_.array_buff[offset];
      // An unchanged LED is left alone: a tick then repaints nothing.
      if (label->property("kx7led") != QVariant(state)) setLEDOnLabel(label, state);
    }
    // Only animations on show run; the others cost nothing between ticks.
    for (QMovie *movie : {&red_anim_, &orange_anim_, &green_anim_}) {
      // One movie may be shown by several labels; it runs while any of them shows it.
      const bool shown = ChannelOneLED->movie() == movie || ChannelTwoLED->movie() == movie || StatusLED->movie() == movie;
      if (shown && movie->state() != QMovie::Running) movie->start();
      if (!shown && movie->state() != QMovie::NotRunning) movie->stop();
    }
  }
  // The timer is restarted on every tick, so polling goes on even after skipped or failed reads.
  led_timer_.start(ledPeriod());
}

}  // namespace kx7
