/*
 * Builds the status display's widgets and fills them from a decoded unit_state. The constructor
 * makes the Array tab, the General tab and the channel properties page as widgets without a
 * parent, which the caller takes through the accessors. showArray, showGeneral and showChannel
 * then set label texts from the state, and showArray also colours the mirror and drive cells by
 * their verdicts. The channel 1 and 2 header boxes emit channelChosen when clicked, and an event
 * filter on them and their viewports records the box under the mouse in hovered_box_, from which
 * checkMousePosition picks each box's text colour.
 */
#include "status-page.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QListWidget>
#include <QTabWidget>

#include "contrast.h"
#include "form.h"
#include "link/field-map.h"

namespace kx7::gui {

namespace {

// The hover colour of an openable header box; checkMousePosition passes it through readable_on
// against the box's background before using it.
constexpr QColor LINK_HOVER(100, 149, 237);
// The mirror status's text colours, by the mirror status table's index.
constexpr QColor MIRROR_COLOURS[3] = {ALARM_RED, QColor(186, 186, 0), QColor(0, 128, 0)};

// The std::string's full size is passed, so the text is not cut short at a zero byte.
QString latin1(const std::string &text) { return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())); }

// A one-item list made to look and act like a link: no frame, no scroll bars, no selection, a
// pointing cursor and navy text. y is its top edge within the page, and the item text also serves
// as the accessible name.
QListWidget *channel_box(QWidget *page, const char *name, const QString &text, int y) {
  auto *box = named(new QListWidget(page), name);
  box->setGeometry(12, y, 150, 22);
  box->setFrameShape(QFrame::NoFrame);
  box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  box->setSelectionMode(QAbstractItemView::NoSelection);
  box->setCursor(Qt::PointingHandCursor);
  box->addItem(text);
  box->item(0)->setForeground(NAVY);
  box->setAccessibleName(text);
  box->setAccessibleDescription(QStringLiteral("Opens the channel's properties"));
  QPalette pal = box->palette();
  // Without this the list would paint its own base colour behind the item and show as a box; with
  // it, the box blends into the tab.
  pal.setColor(QPalette::Base, page->palette().color(QPalette::Window));
  box->setPalette(pal);
  return box;
}

// The mirror status's colour: green only for a mirror that holds; a failed
// or missing drive is red whatever the mirror bytes say.
int mirror_colour(const unit_state &s) {
  // Traced: a state that is not intact and has an absent or failed channel gives 0, which is red,
  // before mirror_index is read; only a state that is not intact with every channel present lets
  // the unit's mirror_index choose the colour.
  if (s.intact()) return 2;
  for (const channel_view &ch : s.channels)
    if (!ch.present()) return 0;
  return s.mirror_index;
}

// Keeps the visible text, the accessible name and the hidden buddy caption in step, so a screen
// reader hears what the user sees.
void set_header_text(QListWidget *box, QLabel *caption, const QString &text) {
  box->item(0)->setText(text);
  box->setAccessibleName(text);
  caption->setText(text);
}

}  // namespace

StatusPage::StatusPage(QObject *parent) : QObject(parent) {
  buildArrayTab();
  buildGeneralTab();
  buildChannelPage();
}

void StatusPage::buildArrayTab() {
  array_tab_ = named(new QWidget, "ArrayTab");
  QWidget *tab = array_tab_;
  textLabelArrayType = value_row(tab, "textLabelArrayType", QStringLiteral("Array Type:"), 12, 12, 110, 370);
  textLabelArrayStatus = value_row(tab, "textLabelArrayStatus", QStringLiteral("Array Status:"), 12, 36, 110, 370);
  textLabelMirrorStatus = value_row(tab, "textLabelMirrorStatus", QStringLiteral("Mirror Status:"), 12, 60, 110, 370);
  // The boxes sit 28 pixels apart from y 100 (100, 128, 156), and the loop below places drive cell
  // i at 100 + i * 28, level with box i.
  listBoxCh1Header = channel_box(tab, "listBoxCh1Header", QStringLiteral("Channel 1 (R/W):"), 100);
  listBoxCh2Header = channel_box(tab, "listBoxCh2Header", QStringLiteral("Channel 2 (W/O):"), 128);
  listBoxCh3Header = channel_box(tab, "listBoxCh3Header", QStringLiteral("Channel 3"), 156);
  // Indexed like drives, so caption i takes box i's initial text and becomes the buddy of drive
  // cell i.
  QListWidget *boxes[] = {listBoxCh1Header, listBoxCh2Header, listBoxCh3Header};
  const std::pair<QLabel **, const char *> drives[] = {
      {&textLabelChl1Drive, "textLabelChl1Drive"},
      {&textLabelChl2Drive, "textLabelChl2Drive"},
      {&textLabelChl3Drive, "textLabelChl3Drive"}};
  for (int i = 0; i < 3; ++i) {
    QLabel *drive = named(new QLabel(tab), drives[i].second);
    drive->setGeometry(168, 100 + i * 28, 330, 22);
    *drives[i].first = drive;
    // The header box is no label, so a caption only screen readers meet
    // carries its text to the drive cell beside it.
    drive_captions_[i] = new QLabel(boxes[i]->item(0)->text(), tab);
    drive_captions_[i]->hide();
    drive_captions_[i]->setBuddy(drive);
  }
  // The third channel's cells exist, hidden: the unit has two channels.
  listBoxCh3Header->hide();
  textLabelChl3Drive->hide();
  // Only channels 1 and 2 are connected and filtered; the hidden third box never emits
  // channelChosen and is never lit.
  connect(listBoxCh1Header, &QListWidget::itemClicked, this, &StatusPage::listBoxCh1Header_clicked);
  connect(listBoxCh2Header, &QListWidget::itemClicked, this, &StatusPage::listBoxCh2Header_clicked);
  for (QListWidget *box : {listBoxCh1Header, listBoxCh2Header}) {
    // Enter and Leave over the item area go to the viewport, not the list, so both are watched;
    // eventFilter maps the viewport back to its parent box.
    box->installEventFilter(this);
    box->viewport()->installEventFilter(this);
  }
}

void StatusPage::buildGeneralTab() {
  general_tab_ = named(new QWidget, "GeneralTab");
  QWidget *tab = general_tab_;
  textLabelProductType = value_row(tab, "textLabelProductType", QStringLiteral("Product Type:"), 12, 10, 150, 320);
  textLabelKX7SerNum = value_row(tab, "textLabelKX7SerNum", QStringLiteral("Serial Number:"), 12, 34, 150, 320);
  textLabelFirmwareBase =
      value_row(tab, "textLabelFirmwareBase", QStringLiteral("Firmware Level - Base:"), 12, 58, 150, 80);
  textLabelFirmwareUpgrade = value_row(tab, "textLabelFirmwareUpgrade", QStringLiteral("Upgrade:"), 260, 58, 60, 80,
                                       QStringLiteral("Firmware Level - Upgrade"));
  textLabelFPGABase = value_row(tab, "textLabelFPGABase", QStringLiteral("FPGA Code Level - Base:"), 12, 82, 150, 80);
  textLabelFPGAUpgrade = value_row(tab, "textLabelFPGAUpgrade", QStringLiteral("Upgrade:"), 260, 82, 60, 80,
                                   QStringLiteral("FPGA Code Level - Upgrade"));
  textLabelHostType = value_row(tab, "textLabelHostType", QStringLiteral("Host Type:"), 12, 106, 150, 320);
  textLabelConnectionType =
      value_row(tab, "textLabelConnectionType", QStringLiteral("Connection Type:"), 12, 130, 150, 320);
}

void StatusPage::buildChannelPage() {
  channel_page_ = named(new QWidget, "WStackPage_2");
  TabChProp = named(new QTabWidget(channel_page_), "TabChProp");
  auto *tab = named(new QWidget, "PropertiesTab");
  textLabelChPropHeader =
      title(tab, "textLabelChPropHeader", QStringLiteral("Channel ? Properties"), QRect(12, 8, 300, 24));
  textLabelModelNum = value_row(tab, "textLabelModelNum", QStringLiteral("Model Number:"), 12, 44, 120, 360);
  textLabelSerNum = value_row(tab, "textLabelSerNum", QStringLiteral("Serial Number:"), 12, 70, 120, 360);
  textLabelCapacityG = value_row(tab, "textLabelCapacityG", QStringLiteral("Capacity (GB):"), 12, 96, 120, 360);
  textLabelErrCtr = value_row(tab, "textLabelErrCtr", QStringLiteral("Error Counter:"), 12, 122, 120, 360);
  TabChProp->addTab(tab, QStringLiteral("Properties"));
}

// Channel 3's cells are never touched here and stay hidden.
void StatusPage::showArray(const unit_state &s) {
  textLabelArrayType->setText(latin1(s.array_type));
  textLabelArrayStatus->setText(latin1(s.array_status));
  showChannelCell(s.channel(1), listBoxCh1Header, textLabelChl1Drive, drive_captions_[0]);
  showChannelCell(s.channel(2), listBoxCh2Header, textLabelChl2Drive, drive_captions_[1]);
  // The unit's own words for its mirror bytes; the colour is the verdict.
  textLabelMirrorStatus->setText(latin1(s.mirror_status));
  set_status_colour(textLabelMirrorStatus, MIRROR_COLOURS[mirror_colour(s)]);
}

// A working drive names its model under a live link; a failed or missing
// one says so in red, so the cell never looks healthy. A failed drive's
// link stays live: its properties name the drive to pull.
void StatusPage::showChannelCell(const channel_view &ch, QListWidget *box, QLabel *drive, QLabel *caption) {
  // An absent drive disables its box, so the box is no link and checkMousePosition never lights
  // it, and the header keeps its previous text. A failed drive keeps the box enabled and retitled:
  // for example "Channel 2 (W/O):" over a red "Failed".
  const bool drive_there = ch.state != channel_state::absent;
  box->setEnabled(drive_there);
  if (drive_there)
    set_header_text(box, caption, QStringLiteral("Channel %1 (%2):").arg(ch.number).arg(latin1(ch.mode)));
  if (!ch.present()) {
    drive->setText(ch.state == channel_state::failed ? QStringLiteral("Failed") : QStringLiteral("No drive"));
    set_status_colour(drive, ALARM_RED);
    return;
  }
  drive->setText(latin1(ch.model));
  // Puts back the application's normal text colour, so a cell turned red on an earlier call looks
  // normal again once its drive works.
  set_text_colour(drive, QPalette::WindowText, QApplication::palette(drive).color(QPalette::WindowText));
}

void StatusPage::showGeneral(const unit_state &s) {
  // At its field's width, as the unit fills it and the window's caption has it.
  textLabelProductType->setText(latin1(s.product).leftJustified(cfg::PRODUCT_TYPE_LEN));
  textLabelHostType->setText(latin1(s.host_type));
  textLabelKX7SerNum->setText(latin1(s.serial));
  textLabelFirmwareBase->setText(latin1(s.firmware.base));
  textLabelFirmwareUpgrade->setText(latin1(s.firmware.upgrade));
  textLabelFPGABase->setText(latin1(s.fpga.base));
  textLabelFPGAUpgrade->setText(latin1(s.fpga.upgrade));
  textLabelConnectionType->setText(latin1(s.connection));
}

void StatusPage::showChannel(const unit_state &s, int channel) {
  if (channel != 1 && channel != 2) return;
  // The guard above means only channel 1 or 2 reaches this lookup.
  const channel_view &ch = s.channel(channel);
  textLabelChPropHeader->setText(QStringLiteral("Channel %1 Properties").arg(channel));
  textLabelModelNum->setText(latin1(ch.model));
  textLabelSerNum->setText(latin1(ch.serial));
  textLabelCapacityG->setText(latin1(ch.capacity_text) + QStringLiteral(" GB"));
  textLabelErrCtr->setText(QString::number(ch.error_count));
}

// The item is ignored: each box holds one item, so any click on the box means its channel.
void StatusPage::listBoxCh1Header_clicked(QListWidgetItem *) { emit channelChosen(1); }

void StatusPage::listBoxCh2Header_clicked(QListWidgetItem *) { emit channelChosen(2); }

void StatusPage::checkMousePosition() {
  for (QListWidget *box : {listBoxCh1Header, listBoxCh2Header}) {
    // A disabled box (an absent drive) stays navy even under the mouse, and every box other than
    // the hovered one goes back to navy.
    const bool lit = box->isEnabled() && box == hovered_box_;
    const QColor hover = readable_on(LINK_HOVER, box->palette().color(QPalette::Base));
    box->item(0)->setForeground(lit ? hover : NAVY);
  }
}

void StatusPage::forgetHover() {
  // Clearing the box and recolouring at once leaves neither box lit, whether or not a Leave event
  // ever arrives.
  hovered_box_ = nullptr;
  checkMousePosition();
}

// Driven by the boxes' enter and leave events, not by a timer.
bool StatusPage::eventFilter(QObject *watched, QEvent *event) {
  auto *box = qobject_cast<QListWidget *>(watched);
  // For a viewport event, watched is the viewport, and its parent is the list box.
  if (box == nullptr && watched->parent() != nullptr) box = qobject_cast<QListWidget *>(watched->parent());
  if (event->type() == QEvent::Enter) hovered_box_ = box;
  // A Leave clears the hover only when it comes from the box now held, so a late Leave from one
  // box cannot unlight the other box just entered.
  if (event->type() == QEvent::Leave && hovered_box_ == box) hovered_box_ = nullptr;
  if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) checkMousePosition();
  // The event is passed on, not consumed, so the boxes still get their own enter, leave and click
  // handling.
  return QObject::eventFilter(watched, event);
}

}  // namespace kx7::gui
