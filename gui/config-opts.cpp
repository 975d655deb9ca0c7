// The Startup, Buzzer and Raid Unit tabs: filled from the unit's
// configuration buffer, edited freely, saved in one read-modify-write, and
// each group restored to its factory values on request.
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QSpinBox>
#include <QStackedWidget>

#include "unit/settings.h"
#include "unit/copy-state.h"
#include "unit/field-map.h"
#include "kx7main.h"

namespace kx7 {

namespace {

// A stored value the list does not offer shows no item; saving then keeps
// the unit's byte instead of writing whatever the list held before.
void show_choice(QComboBox *box, int value) { box->setCurrentIndex(value < box->count() ? value : -1); }

// Writes only when a row is selected. An index of -1, which show_choice gives for a stored value
// the list lacks, leaves the byte read from the unit. Example: byte 7 in a five-item list shows no
// item, and saving keeps 7.
void store_choice(unsigned char *config, int offset, const QComboBox *box) {
  if (box->currentIndex() >= 0) config[offset] = static_cast<unsigned char>(box->currentIndex());
}

// Only the given role changes; the rest of the widget's palette is kept.
void set_text_colour(QWidget *w, QPalette::ColorRole role, const QColor &colour) {
  QPalette pal = w->palette();
  pal.setColor(role, colour);
  w->setPalette(pal);
}

}  // namespace

// The percent row is live only for a full copy. Even then the spin box is enabled only in debug
// mode, while its colours follow the copy type alone.
void KX7Main::setPercentCopyRow(int copy_type) {
  const bool full = copy_type == cfg::COPY_FULL;
  set_text_colour(textLabelPercentCopyHeader, QPalette::WindowText, full ? QColor(0, 0, 103) : QColor(Qt::lightGray));
  set_text_colour(spinBoxPercentCopy, QPalette::Text, full ? QColor(Qt::black) : QColor(Qt::lightGray));
  spinBoxPercentCopy->setEnabled(full && debug_mode_);
}

// On a failed read the widgets keep what they showed and -1 is returned; on 0 they show the fresh
// buffer.
int KX7Main::getStartupOptionsFromKX7() {
  if (read_buffers(&record_, BUFF_CONFIG) != 0) return -1;
  showStartupOptions();
  return 0;
}

int KX7Main::getBuzzerOptionsFromKX7() {
  if (read_buffers(&record_, BUFF_CONFIG) != 0) return -1;
  showBuzzerOptions();
  return 0;
}

int KX7Main::getRaidUnitOptionsFromKX7() {
  if (read_buffers(&record_, BUFF_CONFIG) != 0) return -1;
  showRaidUnitOptions();
  return 0;
}

// Shows record_.config_buff as it stands, so it needs a read just before. The percent row is
// greyed or lit to match the stored copy type.
void KX7Main::showStartupOptions() {
  const unsigned char *c = record_.config_buff;
  show_choice(comboBoxLogInfo, c[cfg::HW_LOGS]);
  show_choice(comboBoxSerPortBaudRate, c[cfg::BAUD_RATE]);
  show_choice(comboBoxImageCopyType, c[cfg::COPY_TYPE]);
  show_choice(comboBoxLazyDriveExtraDelay, c[cfg::LAZY_DELAY]);
  setPercentCopyRow(c[cfg::COPY_TYPE]);
}

void KX7Main::showBuzzerOptions() {
  const unsigned char *c = record_.config_buff;
  show_choice(comboBoxBuzzerModeCtr, c[cfg::BUZZER_MODE]);
  show_choice(comboBoxBeepOnTime, c[cfg::BEEP_ON_TIME]);
  show_choice(comboBoxBeepOffTime, c[cfg::BEEP_OFF_TIME]);
  show_choice(comboBoxBeepStartIfSingleMode, c[cfg::BEEP_SINGLE_MODE]);
  show_choice(comboBoxBeepStartIfFail, c[cfg::BEEP_DRIVE_FAILED]);
  // The buzzer-off time is stored in milliseconds; its value in whole minutes is used directly as
  // the list index.
  show_choice(textLabelTimeBuzzerOffAtStart, ms_field_to_minutes(c + cfg::BUZZER_OFF_TIME));
}

// Values outside a spin box's range are clamped by setValue, so the box can show a value other
// than the stored byte.
void KX7Main::showRaidUnitOptions() {
  // Copied first: a spin box's change reads the array buffer.
  const int percent = record_.config_buff[cfg::COPY_PERCENT];
  const int reject = record_.config_buff[cfg::REJECT_COUNT];
  const int release = record_.config_buff[cfg::RBLD_RELEASE_TIME];
  spinBoxPercentCopy->setValue(percent);
  spinBoxRejectCountLevel->setValue(reject);
  spinBoxRbldReleaseTime->setValue(release);
}

// One read fills the three tabs. Their spin boxes' change signals would
// only mark the tabs modified, which a load undoes; the total copy size
// follows a new percentage.
void KX7Main::loadStartupBuzzerRaidunitConfig() {
  // Kept so the total copy size is recalculated only when the load actually moved the percentage,
  // because the blocked signals cannot do it.
  const int shown_percent = spinBoxPercentCopy->value();
  const bool read = readForView(BUFF_CONFIG) == 0;
  if (read) {
    // The blockers release at the end of this block, so later user edits again mark the tabs
    // modified.
    const QSignalBlocker a(spinBoxPercentCopy), b(spinBoxRejectCountLevel), c(spinBoxRbldReleaseTime);
    showStartupOptions();
    showBuzzerOptions();
    showRaidUnitOptions();
  }
  // Also runs after a failed read; the value is then unchanged and nothing is recalculated.
  if (spinBoxPercentCopy->value() != shown_percent) showTotalCopySize();
  if (!read) warn(product_name_, QStringLiteral("Unable to access KX7 unit."));
  // Cleared even when the read failed, so Save goes grey whatever the widgets hold.
  config_modified_ = false;
  changeWidgetAppearance(SaveButton, "SaveGrey.gif", false);
}

void KX7Main::configOptionChanged() {
  config_modified_ = true;
  changeWidgetAppearance(SaveButton, "SaveOff.gif", true);
}

// The activated index is taken as the copy type, the same index-equals-byte mapping show_choice
// uses.
void KX7Main::comboBoxImageCopyType_activated(int index) {
  configOptionChanged();
  setPercentCopyRow(index);
}

// On a failed read the label keeps its last text.
void KX7Main::showTotalCopySize() {
  if (readForView(BUFF_ARRAY) == 0)
    textLabelTotalCopySize->setText(
        QString::asprintf("%.1f GB", get_tot_gigs_to_copy(&record_, spinBoxPercentCopy->value())));
}

void KX7Main::spinBoxPercentCopy_valueChanged(int) {
  showTotalCopySize();
  configOptionChanged();
}

// Combo rows go through store_choice, so unselected rows leave their bytes alone; the three
// spin-box values are always written as single bytes.
void KX7Main::storeConfigWidgets(unsigned char *config) const {
  store_choice(config, cfg::HW_LOGS, comboBoxLogInfo);
  store_choice(config, cfg::BAUD_RATE, comboBoxSerPortBaudRate);
  store_choice(config, cfg::COPY_TYPE, comboBoxImageCopyType);
  store_choice(config, cfg::LAZY_DELAY, comboBoxLazyDriveExtraDelay);
  store_choice(config, cfg::BUZZER_MODE, comboBoxBuzzerModeCtr);
  store_choice(config, cfg::BEEP_ON_TIME, comboBoxBeepOnTime);
  store_choice(config, cfg::BEEP_OFF_TIME, comboBoxBeepOffTime);
  store_choice(config, cfg::BEEP_SINGLE_MODE, comboBoxBeepStartIfSingleMode);
  store_choice(config, cfg::BEEP_DRIVE_FAILED, comboBoxBeepStartIfFail);
  // Same rule as store_choice: with no row selected the stored milliseconds stay as read.
  if (textLabelTimeBuzzerOffAtStart->currentIndex() >= 0)
    minutes_to_ms_field(config + cfg::BUZZER_OFF_TIME, textLabelTimeBuzzerOffAtStart->currentIndex());
  config[cfg::COPY_PERCENT] = static_cast<unsigned char>(spinBoxPercentCopy->value());
  config[cfg::REJECT_COUNT] = static_cast<unsigned char>(spinBoxRejectCountLevel->value());
  config[cfg::RBLD_RELEASE_TIME] = static_cast<unsigned char>(spinBoxRbldReleaseTime->value());
}

void KX7Main::SaveButton_clicked() {
  // The e-mail page's half of Save comes with that page.
  if (MainWidgetStack->currentIndex() != 0) return;
  const gui::Button answer =
      ask({QMessageBox::Question, QStringLiteral("Configuration Settings Have Been Modified"),
           QStringLiteral("Save Modified Configuration?"), QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok,
           QMessageBox::Cancel});
  // Cancel, which is also Escape's answer, leaves the edits unsaved and the Save button lit.
  if (answer != QMessageBox::Ok) return;
  // The buffer is read again first, so bytes no widget shows keep the unit's current values when
  // the whole buffer is written back.
  if (read_buffers(&record_, BUFF_CONFIG) != 0) {
    warn(product_name_, QStringLiteral("Unable to Read Current Configuration."));
    return;
  }
  storeConfigWidgets(record_.config_buff);
  // On failure config_modified_ stays set and Save stays lit, so the user can try again.
  if (!command_sent(write_buffers(&record_, BUFF_CONFIG))) {
    warn(product_name_, QStringLiteral("Unable to Write Configuration to KX7."));
    return;
  }
  config_modified_ = false;
  changeWidgetAppearance(SaveButton, "SaveGrey.gif", false);
}

// Escape's answer makes the question default to No; only an explicit Yes sends the reset.
void KX7Main::restoreDefaults(int group, const QString &question, const QString &failure) {
  const QString caption = QStringLiteral("Restore Factory Defaults");
  // Escape answers No: dismissing the question must not wipe the settings.
  const gui::Button answer = ask({QMessageBox::Question, caption, question, QMessageBox::Yes | QMessageBox::No,
                                  QMessageBox::No, QMessageBox::No});
  if (answer != QMessageBox::Yes) return;
  if (!command_sent(set_factory_defaults(&record_, group))) {
    warn(caption, failure);
    return;
  }
  // Only the reset group is read back. Only DEFAULTS_ALL goes through the full load, which also
  // clears the modified flag; the default branch covers DEFAULTS_RAID_UNIT and any other group.
  switch (group) {
    case DEFAULTS_ALL: loadStartupBuzzerRaidunitConfig(); break;
    case DEFAULTS_STARTUP: getStartupOptionsFromKX7(); break;
    case DEFAULTS_BUZZER: getBuzzerOptionsFromKX7(); break;
    default: getRaidUnitOptionsFromKX7(); break;
  }
}

// Resets every group, then reloads all three tabs in one read.
void KX7Main::toolsRestore_All_Factory_DefaultsAction_activated() {
  restoreDefaults(DEFAULTS_ALL, QStringLiteral("Do you want to restore all of the default Factory settings?"),
                  QStringLiteral("Unable to reset all default Factory settings."));
}

void KX7Main::RestoreStartupDefaultsButton_clicked() {
  restoreDefaults(DEFAULTS_STARTUP, QStringLiteral("Do you want to restore the default Startup settings?"),
                  QStringLiteral("Unable to reset default Startup settings."));
}

void KX7Main::RestoreBuzzerDefaultsButton_clicked() {
  restoreDefaults(DEFAULTS_BUZZER, QStringLiteral("Do you want to restore the default Buzzer settings?"),
                  QStringLiteral("Unable to reset default Buzzer settings."));
}

void KX7Main::RestoreRaidUnitDefaultsButton_clicked() {
  restoreDefaults(DEFAULTS_RAID_UNIT, QStringLiteral("Do you want to restore the default Raid Unit settings?"),
                  QStringLiteral("Unable to reset default Raid Unit settings."));
}

}  // namespace kx7
