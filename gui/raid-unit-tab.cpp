/*
 * Builds the Raid Unit tab's three number fields on the shared settings tab and keeps its total
 * copy size in step with the percent field. The percent field is wired to its own slot, which
 * reads the array buffer again for the total before it reports the change. setPercentCopyRow,
 * driven by the copy type, greys or enables that row, and valuesShown applies it again after each
 * fill.
 */
#include "raid-unit-tab.h"

#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include "form.h"
#include "unit/copy-state.h"

namespace kx7::gui {

RaidUnitTab::RaidUnitTab(PageHost &host)
    : SettingsTab(host, "RaidUnitTab", QStringLiteral("To Change Options, Choose Values and Click on Save"),
                  "RestoreRaidUnitDefaultsButton",
                  {DEFAULTS_RAID_UNIT, "Do you want to restore the default Raid Unit settings?",
                   "Unable to reset default Raid Unit settings."}) {
  using enum setting_id;
  spinBoxPercentCopy =
      addNumber({"spinBoxPercentCopy", "&Percent of Drive Capacity to Copy:", copy_percent, 40}, false);
  // The caption label whose buddy is the percent spin box gets its own name, so setPercentCopyRow
  // can colour it.
  for (QLabel *label : findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
    if (label->buddy() == spinBoxPercentCopy) textLabelPercentCopyHeader = named(label, "textLabelPercentCopyHeader");
  textLabelTotalCopySize =
      value_row(this, "textLabelTotalCopySize", QStringLiteral("Total Copy Size:"), 148, 70, 96, 120);
  // A placeholder until showTotalCopySize first succeeds.
  textLabelTotalCopySize->setText(QStringLiteral("XXX.X GB"));
  spinBoxRejectCountLevel = addNumber({"spinBoxRejectCountLevel", "Re&ject Count Level:", reject_count, 100});
  spinBoxRbldReleaseTime = addNumber({"spinBoxRbldReleaseTime", "Re&build Release Time:", rebuild_release_time, 130});
  RestoreRaidUnitDefaultsButton = restore_button_;
  connect(spinBoxPercentCopy, &QSpinBox::valueChanged, this, &RaidUnitTab::spinBoxPercentCopy_valueChanged);
  connect(RestoreRaidUnitDefaultsButton, &QPushButton::clicked, this,
          &RaidUnitTab::RestoreRaidUnitDefaultsButton_clicked);
}

void RaidUnitTab::setPercentCopyRow(int copy_type) {
  copy_type_ = copy_type;
  const bool full = copy_type == IMAGE_COPY_FULL;
  set_text_colour(textLabelPercentCopyHeader, QPalette::WindowText, full ? NAVY : QColor(Qt::lightGray));
  set_text_colour(spinBoxPercentCopy, QPalette::Text, full ? QColor(Qt::black) : QColor(Qt::lightGray));
  // The field is editable only for a full copy, in debug mode and while the tab holds the unit's
  // values, so forget() or a block copy locks it.
  spinBoxPercentCopy->setEnabled(full && host_.debugMode() && holdsUnitValues());
}

void RaidUnitTab::valuesShown(const unit_settings &) {
  setPercentCopyRow(copy_type_);
  // The total is worked out again only when the shown percent differs from the one it was last
  // worked out for.
  if (percent() != sized_percent_) showTotalCopySize();
}

void RaidUnitTab::showTotalCopySize() {
  if (host_.readForView(BUFF_ARRAY) != 0) return;
  sized_percent_ = percent();
  textLabelTotalCopySize->setText(QString::asprintf("%.1f GB", get_tot_gigs_to_copy(host_.record(), sized_percent_)));
}

void RaidUnitTab::spinBoxPercentCopy_valueChanged(int) {
  showTotalCopySize();
  userChanged();
}

}  // namespace kx7::gui
