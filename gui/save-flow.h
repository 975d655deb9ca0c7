// Save beside the Startup, Buzzer and Raid Unit tabs: one read fills every
// tab, the Save button follows their edits, and Save asks, then gives the
// unit only the values the user changed, by the core's write rule (read
// again under the unit's lock, written, read back). Restore All Factory
// Defaults refills the tabs.
#pragma once

#include <QObject>
#include <functional>
#include <vector>

#include "page-host.h"

namespace kx7::gui {

class SettingsTab;

class SaveFlow : public QObject {
  Q_OBJECT

 public:
  // showModified tells the frame whether the tabs hold a change to save.
  SaveFlow(PageHost &host, std::vector<SettingsTab *> tabs, std::function<void(bool)> showModified,
           QObject *parent = nullptr);

  // Fills every tab from one read; a tab that could not be filled holds no
  // values of the unit and cannot be saved.
  void load();
  // Save on the tabs' page.
  void save();
  // The Tools menu's "Restore All Factory Defaults".
  void restoreAll();

 public slots:
  // After a tab's group was reset, Save stays on only for the other tabs'
  // changes.
  void followEdits();

 private:
  PageHost &host_;
  std::vector<SettingsTab *> tabs_;
  std::function<void(bool)> show_modified_;
};

}  // namespace kx7::gui
