// The frame's half of the Startup, Buzzer and Raid Unit tabs: the Save
// button's look, and the window's operations that Save's flow carries out.
#include <QListWidget>
#include <QStackedWidget>

#include "email-page.h"
#include "kx7main.h"
#include "save-flow.h"

namespace kx7::gui {

void KX7Main::loadStartupBuzzerRaidunitConfig() { save_flow_->load(); }

void KX7Main::configOptionChanged() { showConfigModified(true); }

void KX7Main::showConfigModified(bool modified) {
  config_modified_ = modified;
  changeWidgetAppearance(SaveButton, modified ? "SaveOff.gif" : "SaveGrey.gif", modified);
}

void KX7Main::SaveButton_clicked() {
  if (MainWidgetStack->currentIndex() == static_cast<int>(page::email)) {
    if (email_page_->saveOptions()) setView(page::main_tabs, TAB_ARRAY);
    return;
  }
  if (MainWidgetStack->currentIndex() == static_cast<int>(page::main_tabs)) save_flow_->save();
}

void KX7Main::toolsRestore_All_Factory_DefaultsAction_activated() { save_flow_->restoreAll(); }

}  // namespace kx7::gui
