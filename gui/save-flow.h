// Save beside the Startup, Buzzer and Raid Unit tabs, which it builds: one
// read fills every tab, the Save button follows their edits, and Save
// asks, then gives the unit only the values the user changed, by the
// core's write rule (read again under the unit's lock, written, read back).
// Restore All Factory Defaults refills the tabs.
#pragma once

#include <QObject>
#include <functional>
#include <vector>

#include "page-host.h"

namespace kx7::gui {

class BuzzerTab;
class RaidUnitTab;
class SettingsTab;
class StartupTab;

class SaveFlow : public QObject {
  Q_OBJECT

 public:
  // showModified shows whether the tabs hold a change to save (the frame's
  // Save button). The tabs have no parent until the window's tab widget
  // takes them.
  SaveFlow(PageHost &host, std::function<void(bool)> showModified, QObject *parent = nullptr);

  StartupTab *startupTab() const { return startup_; }
  BuzzerTab *buzzerTab() const { return buzzer_; }
  RaidUnitTab *raidUnitTab() const { return raid_unit_; }

  // Fills every tab from one read; a tab that could not be filled holds no
  // values of the unit and cannot be saved.
  void load();
  // Save on the tabs' page.
  void save();
  // The Tools menu's "Restore All Factory Defaults".
  void restoreAll();
  // Whether the tabs hold a change the user made since they were filled.
  bool modified() const { return modified_; }
  // Another page shows: the edits are dropped unsaved, and the tabs are
  // filled again when their page comes back.
  void dropEdits() { modified_ = false; }

 public slots:
  // The user changed a value on a tab.
  void userChanged() { showModified(true); }
  // After a tab's group was reset, Save stays on only for the other tabs'
  // changes.
  void followEdits();

 private:
  void showModified(bool modified);

  PageHost &host_;
  StartupTab *startup_;
  BuzzerTab *buzzer_;
  RaidUnitTab *raid_unit_;
  std::vector<SettingsTab *> tabs_;
  std::function<void(bool)> show_modified_;
  bool modified_ = false;
};

}  // namespace kx7::gui
