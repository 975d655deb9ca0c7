// The Raid Unit tab: the share of the drive a copy covers (with the size it
// makes), the reject count level and the rebuild release time. Outside
// debug mode, and with a block image copy, the share stays locked.
#pragma once

#include "settings-tab.h"
#include "link/field-map.h"

class QLabel;

namespace kx7::gui {

class RaidUnitTab : public SettingsTab {
  Q_OBJECT

 public:
  explicit RaidUnitTab(PageHost &host);

  int getRaidUnitOptionsFromKX7() { return readAndShow(); }
  // The copy percentage the tab shows.
  int percent() const { return valueOf(setting_id::copy_percent); }

  QLabel *textLabelPercentCopyHeader = nullptr;
  QSpinBox *spinBoxPercentCopy = nullptr;
  QLabel *textLabelTotalCopySize = nullptr;
  QSpinBox *spinBoxRejectCountLevel = nullptr;
  QSpinBox *spinBoxRbldReleaseTime = nullptr;
  QPushButton *RestoreRaidUnitDefaultsButton = nullptr;

 public slots:
  void spinBoxPercentCopy_valueChanged(int value);
  // The copy percentage row for the image copy type shown on the Startup tab.
  void setPercentCopyRow(int copy_type);
  void RestoreRaidUnitDefaultsButton_clicked() { restoreDefaults(); }

 protected:
  void configShown(const unsigned char *config) override;

 private:
  // "Total Copy Size:" for the percentage shown; kept when the array
  // buffer cannot be read.
  void showTotalCopySize();

  int copy_type_ = cfg::COPY_FULL;
  int sized_percent_ = -1;  // the percentage the total was last worked out for
};

}  // namespace kx7::gui
