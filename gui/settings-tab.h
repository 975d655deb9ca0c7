// What the Startup, Buzzer and Raid Unit tabs share: fields built from the
// settings table (choices and ranges), filled from the unit's settings as
// values, and what a tab gives Save (save-flow.h): only a tab that holds the
// unit's values gives anything, and only the fields the user changed since
// they were shown.
#pragma once

#include <QString>
#include <QWidget>
#include <vector>

#include "page-host.h"
#include "unit/settings-write.h"

class QComboBox;
class QPushButton;
class QSpinBox;

namespace kx7::gui {

// A row of a tab: the field's object name, its caption (with its shortcut
// letter) and place, and the setting it edits.
struct SettingRow {
  const char *name;
  const char *caption;
  setting_id id;
  int y;
};

// A group's factory reset: the question, the unit's group and the text
// shown when the unit refuses.
struct RestoreGroup {
  int group;
  const char *question;
  const char *failure;
};

// Asks the group's question ("Restore Factory Defaults", No the default
// and the Escape answer) and on Yes resets the group; true once the unit
// took the reset.
bool restore_factory_group(PageHost &host, const RestoreGroup &restore);

class SettingsTab : public QWidget {
  Q_OBJECT

 public:
  // Fills the fields from the unit's settings: the tab then holds the
  // unit's values, none of them changed.
  void showValues(const unit_settings &values);
  // The tab's values are no longer the unit's (a read failed): the fields
  // go blank and disabled, and nothing of the tab can be saved.
  void forget();
  bool holdsUnitValues() const { return holds_; }
  // Whether any field differs from what was loaded.
  bool edited() const;
  // Adds the value of each changed field to changes.
  void giveEdits(setting_changes *changes) const;

 signals:
  // The user changed a value.
  void changed();
  // The tab's group was reset to the factory's values and shown anew (or
  // forgotten): the edits it had are gone.
  void reset();

 protected:
  SettingsTab(PageHost &host, const char *name, const QString &header_text, const char *restore_name,
              const RestoreGroup &restore);
  // Fields; each change of a field made by the user emits changed() unless
  // the caller connects the field itself.
  QComboBox *addChoice(const SettingRow &row, bool signals_change = true);
  QSpinBox *addNumber(const SettingRow &row, bool signals_change = true);
  // The value a field stands for: the choice made, a number, or the
  // value stored when the field shows none of its own (-1 for a setting
  // the tab has no field for).
  int valueOf(setting_id id) const;
  // Reads the unit's settings and shows them; 0, or -1 when the read
  // failed (the tab then forgets its values).
  int readAndShow();
  // The Restore Defaults button: the question, the reset and the refill.
  void restoreDefaults();
  // After the fields show the unit's settings.
  virtual void valuesShown(const unit_settings &) {}
  // A change the user made: said only while the tab holds the unit's values.
  void userChanged();

  PageHost &host_;
  QPushButton *restore_button_ = nullptr;

 private:
  struct Field {
    const setting *s = nullptr;
    QComboBox *choice = nullptr;
    QSpinBox *number = nullptr;
    int loaded = -1;  // the widget's state (a choice's place, a number) when shown
    int stored = 0;   // the setting's value then
  };
  static int widgetState(const Field &f);
  // The value the widget's state stands for.
  static int widgetValue(const Field &f);
  // A changed field that can be written: a choice made, a number in range.
  static bool writable(const Field &f);
  static void showField(Field &f, int value);

  RestoreGroup restore_;
  std::vector<Field> fields_;
  bool holds_ = false;
};

}  // namespace kx7::gui
