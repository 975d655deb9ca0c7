#include "settings-tab.h"

#include <QComboBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>

#include "form.h"
#include "images.h"

namespace kx7::gui {

bool restore_factory_group(PageHost &host, const RestoreGroup &restore) {
  const QString caption = QStringLiteral("Restore Factory Defaults");
  // Escape answers No: dismissing the question must not wipe the settings.
  const Button answer = host.ask({QMessageBox::Question, caption, QString::fromLatin1(restore.question),
                                  QMessageBox::Yes | QMessageBox::No, QMessageBox::No, QMessageBox::No});
  if (answer != QMessageBox::Yes) return false;
  if (!command_sent(set_factory_defaults(host.record(), restore.group))) {
    host.warn(caption, QString::fromLatin1(restore.failure));
    return false;
  }
  return true;
}

SettingsTab::SettingsTab(PageHost &host, const char *name, const QString &header_text, const char *restore_name,
                         const RestoreGroup &restore)
    : host_(host), restore_(restore) {
  setObjectName(QString::fromLatin1(name));
  header(this, header_text);
  restore_button_ = named(new QPushButton(QStringLiteral("Restore\nDefaults"), this), restore_name);
  restore_button_->setIcon(QIcon(image("RestoreDefaultsOn.gif")));
  restore_button_->setIconSize(QSize(40, 40));
  restore_button_->setGeometry(400, 190, 110, 52);
  restore_button_->setAccessibleName(QStringLiteral("Restore Defaults"));
}

QComboBox *SettingsTab::addChoice(const SettingRow &row, bool signals_change) {
  const setting &s = setting_of(row.id);
  auto *box = field_row(this, new QComboBox(this), row.name, QString::fromLatin1(row.caption), row.y);
  for (const setting_choice &choice : s.choices) box->addItem(QString::fromLatin1(choice.text));
  box->setEnabled(false);
  fields_.push_back({&s, box, nullptr});
  if (signals_change) connect(box, &QComboBox::activated, this, &SettingsTab::userChanged);
  return box;
}

QSpinBox *SettingsTab::addNumber(const SettingRow &row, bool signals_change) {
  const setting &s = setting_of(row.id);
  auto *box = field_row(this, new QSpinBox(this), row.name, QString::fromLatin1(row.caption), row.y, 70);
  box->setRange(s.low, s.high);
  box->setSingleStep(1);
  box->setEnabled(false);
  fields_.push_back({&s, nullptr, box});
  if (signals_change) connect(box, &QSpinBox::valueChanged, this, &SettingsTab::userChanged);
  return box;
}

// A stored number the range does not hold is shown as it is, as the value
// one below the range: the user can step to the range, or back to it, and
// it is never written unless changed.
void SettingsTab::showField(Field &f, int value) {
  const QSignalBlocker quiet(f.choice != nullptr ? static_cast<QWidget *>(f.choice) : f.number);
  f.stored = value;
  const bool in_range = setting_offers(*f.s, f.stored);
  if (f.choice != nullptr) {
    // A stored value the list does not offer shows no item, except the
    // time off, which shows its whole minutes.
    const int place = choice_position(*f.s, f.stored);
    f.choice->setCurrentIndex(place < f.choice->count() ? place : -1);
  } else {
    f.number->setSpecialValueText(in_range ? QString() : QString::number(f.stored));
    f.number->setRange(in_range ? f.s->low : f.s->low - 1, f.s->high);
    f.number->setValue(in_range ? f.stored : f.s->low - 1);
  }
  f.choice != nullptr ? f.choice->setEnabled(true) : f.number->setEnabled(true);
  f.loaded = widgetState(f);
}

void SettingsTab::showValues(const unit_settings &values) {
  holds_ = true;
  for (Field &f : fields_) showField(f, values[f.s->id]);
  valuesShown(values);
}

void SettingsTab::forget() {
  holds_ = false;
  for (Field &f : fields_) {
    const QSignalBlocker quiet(f.choice != nullptr ? static_cast<QWidget *>(f.choice) : f.number);
    if (f.choice != nullptr) {
      f.choice->setCurrentIndex(-1);
      f.choice->setEnabled(false);
    } else {
      f.number->clear();
      f.number->setEnabled(false);
    }
  }
}

int SettingsTab::widgetState(const Field &f) { return f.choice != nullptr ? f.choice->currentIndex() : f.number->value(); }

int SettingsTab::widgetValue(const Field &f) {
  const int state = widgetState(f);
  if (f.choice == nullptr) return state;
  return state >= 0 ? f.s->choices[static_cast<size_t>(state)].code : f.stored;
}

bool SettingsTab::writable(const Field &f) {
  return widgetState(f) != f.loaded && setting_offers(*f.s, widgetValue(f));
}

bool SettingsTab::edited() const {
  if (!holds_) return false;
  for (const Field &f : fields_)
    if (writable(f)) return true;
  return false;
}

void SettingsTab::giveEdits(setting_changes *changes) const {
  if (!holds_) return;
  for (const Field &f : fields_)
    if (writable(f)) changes->add(f.s->id, widgetValue(f));
}

int SettingsTab::valueOf(setting_id id) const {
  for (const Field &f : fields_) {
    if (f.s->id != id) continue;
    const int value = widgetValue(f);
    return f.number != nullptr && value < f.s->low ? f.stored : value;
  }
  return -1;
}

void SettingsTab::userChanged() {
  if (holds_) emit changed();
}

int SettingsTab::readAndShow() {
  unit_settings values;
  if (read_settings(host_.record(), &values) != 0) {
    forget();
    return -1;
  }
  showValues(values);
  return 0;
}

// The group is the factory's now, so the edits made to it are gone; a tab
// that cannot show the new values forgets the old ones, which Save would
// otherwise put back. A failed refill is not said.
void SettingsTab::restoreDefaults() {
  if (!restore_factory_group(host_, restore_)) return;
  readAndShow();
  emit reset();
}

}  // namespace kx7::gui
