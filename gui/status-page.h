// The status display: the Array and General tabs and the channel
// properties page. It only formats the decoded unit state the window hands
// it; the channel header boxes act as links to a channel's properties.
#pragma once

#include <QObject>

#include "unit/unit-state.h"

class QLabel;
class QListWidget;
class QListWidgetItem;
class QTabWidget;
class QWidget;

namespace kx7::gui {

class StatusPage : public QObject {
  Q_OBJECT

 public:
  // Builds the two tabs and the properties page; the window puts them in
  // its tab widget and its stack.
  explicit StatusPage(QObject *parent);

  QWidget *arrayTab() const { return array_tab_; }
  QWidget *generalTab() const { return general_tab_; }
  QWidget *channelPage() const { return channel_page_; }

  void showArray(const unit_state &s);
  void showGeneral(const unit_state &s);
  // A channel other than 1 or 2 changes nothing.
  void showChannel(const unit_state &s, int channel);
  // Header boxes: a box that can be opened turns light blue under the
  // mouse, as a link does. The window forgets the hover on a view change.
  void checkMousePosition();
  void forgetHover();

  // Array tab.
  QLabel *textLabelArrayType = nullptr;
  QLabel *textLabelArrayStatus = nullptr;
  QLabel *textLabelMirrorStatus = nullptr;
  QListWidget *listBoxCh1Header = nullptr;
  QListWidget *listBoxCh2Header = nullptr;
  QListWidget *listBoxCh3Header = nullptr;
  QLabel *textLabelChl1Drive = nullptr;
  QLabel *textLabelChl2Drive = nullptr;
  QLabel *textLabelChl3Drive = nullptr;
  // General tab.
  QLabel *textLabelProductType = nullptr;
  QLabel *textLabelKX7SerNum = nullptr;
  QLabel *textLabelFirmwareBase = nullptr;
  QLabel *textLabelFirmwareUpgrade = nullptr;
  QLabel *textLabelFPGABase = nullptr;
  QLabel *textLabelFPGAUpgrade = nullptr;
  QLabel *textLabelHostType = nullptr;
  QLabel *textLabelConnectionType = nullptr;
  // Channel properties.
  QTabWidget *TabChProp = nullptr;
  QLabel *textLabelChPropHeader = nullptr;
  QLabel *textLabelModelNum = nullptr;
  QLabel *textLabelSerNum = nullptr;
  QLabel *textLabelCapacityG = nullptr;
  QLabel *textLabelErrCtr = nullptr;

 signals:
  // A channel's header box was clicked: its properties are wanted.
  void channelChosen(int channel);

 public slots:
  void listBoxCh1Header_clicked(QListWidgetItem *item);
  void listBoxCh2Header_clicked(QListWidgetItem *item);

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void buildArrayTab();
  void buildGeneralTab();
  void buildChannelPage();
  void showChannelCell(const channel_view &ch, QListWidget *box, QLabel *drive, QLabel *caption);

  QWidget *array_tab_ = nullptr;
  QWidget *general_tab_ = nullptr;
  QWidget *channel_page_ = nullptr;
  // The drive cells' captions for screen readers: the header boxes' texts.
  QLabel *drive_captions_[3] = {};
  QListWidget *hovered_box_ = nullptr;
};

}  // namespace kx7::gui
