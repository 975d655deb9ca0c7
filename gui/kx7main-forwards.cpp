// The window's operations that its pages and flows carry out, each a
// forward: the status display, the settings tabs and Save, the copy, the
// firmware upgrade, the Logs menu, the web links and Help, and e-mail.
#include <QStackedWidget>

#include "kx7main-parts.h"

namespace kx7::gui {

// Every forward here dereferences a flow held in parts_, and buildWindow creates them all:
// status_flow, save and email in build_stack, copy, firmware and logs in build_flows, and help in
// buildWindow itself. So these calls only work once buildWindow has run.
void KX7Main::loadArrayInfoIntoArrayTab() { parts_->status_flow->loadArray(); }
void KX7Main::loadGeneralKX7InfoIntoGeneralTab() { parts_->status_flow->loadGeneral(); }
void KX7Main::displayChannelProperties(int channel) { parts_->status_flow->openChannel(channel); }

// Loading, marking a change, asking whether anything changed and restoring factory defaults all go
// to the save flow. That flow's modified state also swaps the Save button's image through the
// callback given in build_stack.
void KX7Main::loadStartupBuzzerRaidunitConfig() { parts_->save->load(); }
void KX7Main::configOptionChanged() { parts_->save->userChanged(); }
bool KX7Main::configModified() const { return parts_->save->modified(); }
void KX7Main::toolsRestore_All_Factory_DefaultsAction_activated() { parts_->save->restoreAll(); }

// Save follows the page the stack shows now. On the e-mail page it saves the options and goes back
// to the Array tab only if saving succeeded. On the tab page it saves the settings. On the
// channel, about, copy or firmware page it does nothing.
void KX7Main::SaveButton_clicked() {
  if (MainWidgetStack->currentIndex() == static_cast<int>(page::email)) {
    if (parts_->email->saveOptions()) setView(page::main_tabs, TAB_ARRAY);
    return;
  }
  if (MainWidgetStack->currentIndex() == static_cast<int>(page::main_tabs)) parts_->save->save();
}

// The copy's start, its poll, its pending watch and its mirror check belong to the copy flow,
// which also owns the two timers handed out here as pointers.
void KX7Main::SyncButton_clicked() { parts_->copy->sync(); }
void KX7Main::updateImageBackup() { parts_->copy->updateImageBackup(); }
void KX7Main::rbldPendingWaitingForScan() { parts_->copy->rbldPendingWaitingForScan(); }
void KX7Main::checkMirrorBroken() { parts_->copy->checkMirrorBroken(); }
bool KX7Main::copyInProgress() const { return parts_->copy->copyInProgress(); }
QTimer *KX7Main::copyTimer() { return parts_->copy->copyTimer(); }
QTimer *KX7Main::pendingTimer() { return parts_->copy->pendingTimer(); }
// build_flows' record_last_image callback sets this time to the current time and then writes the
// application config file.
const QDateTime &KX7Main::lastImageTime() const { return parts_->last_image_time; }

// Unlike Save, Stop is chosen by parts_->last_stack and not by the stack's current index. On the
// copy page it stops the copy, on the firmware page it asks to cancel the upgrade, and on any
// other page it does nothing.
void KX7Main::StopButton_clicked() {
  if (parts_->last_stack == static_cast<int>(page::copy))
    parts_->copy->stop();
  else if (parts_->last_stack == static_cast<int>(page::firmware))
    parts_->firmware->cancel();
}

void KX7Main::toolsUpgrade_FirmwareAction_activated() { parts_->firmware->run(); }
int KX7Main::getFWHexFileFromFTP(QString *path) { return parts_->firmware->getFWHexFileFromFTP(path); }
int KX7Main::upgradeFirmware(const QString &path, flash_unit_state *state) {
  return parts_->firmware->upgradeFirmware(path, state);
}
// The state is read and set through the firmware flow, so no copy of it is kept in the window.
int KX7Main::firmwareUpgradeState() const { return parts_->firmware->state(); }
// An upgrade sets this while it runs; every timer slot then waits, so no
// exchange slips in between two flash blocks.
void KX7Main::setFirmwareUpgradeState(int state) { parts_->firmware->setState(state); }
void KX7Main::setEraseWaitMs(int ms) { parts_->firmware->setEraseWaitMs(ms); }

// Each log has a view, an e-mail and a clear entry. All six logs go through these three methods
// with a log_id, so the menu's behaviour lives in LogsMenu alone.
void KX7Main::showLog(log_id id) { parts_->logs->showLog(id); }
void KX7Main::clearOneLog(log_id id) { parts_->logs->clearOneLog(id); }
void KX7Main::sendLogInEmail(log_id id) { parts_->logs->sendLogInEmail(id); }
void KX7Main::logsApplication_LogViewAction_activated() { showLog(LOG_APPLICATION); }
void KX7Main::logsApplication_LogEmailAction_activated() { sendLogInEmail(LOG_APPLICATION); }
void KX7Main::logsApplication_LogClearAction_activated() { clearOneLog(LOG_APPLICATION); }
void KX7Main::logsCopyCompare_LogViewAction_activated() { showLog(LOG_COPY_COMPARE); }
void KX7Main::logsCopyCompare_LogE_MailAction_activated() { sendLogInEmail(LOG_COPY_COMPARE); }
void KX7Main::logsCopyCompare_LogClearAction_activated() { clearOneLog(LOG_COPY_COMPARE); }
void KX7Main::logsEvent_LogViewAction_activated() { showLog(LOG_EVENT); }
void KX7Main::logsEvent_LogE_MailAction_activated() { sendLogInEmail(LOG_EVENT); }
void KX7Main::logsEvent_LogClearAction_activated() { clearOneLog(LOG_EVENT); }
void KX7Main::logsWrite_LogViewAction_activated() { showLog(LOG_WRITE); }
void KX7Main::logsWrite_LogE_MailAction_activated() { sendLogInEmail(LOG_WRITE); }
void KX7Main::logsWrite_LogClearAction_activated() { clearOneLog(LOG_WRITE); }
void KX7Main::logsHost_Error_LogViewAction_activated() { showLog(LOG_HOST_ERROR); }
void KX7Main::logsHost_Error_LogE_MailAction_activated() { sendLogInEmail(LOG_HOST_ERROR); }
void KX7Main::logsHost_Error_LogClearAction_activated() { clearOneLog(LOG_HOST_ERROR); }
void KX7Main::logsChannel_Error_Lognew_itemAction_activated() { showLog(LOG_CHANNEL_ERROR); }
void KX7Main::logsChannel_Error_LogE_MailAction_activated() { sendLogInEmail(LOG_CHANNEL_ERROR); }
void KX7Main::logsChannel_Error_LogClearAction_activated() { clearOneLog(LOG_CHANNEL_ERROR); }

// Each entry passes a name to HelpLinks::open. For the three Help actions this is the object name
// build_menus gives the action, so renaming one means changing both places.
void KX7Main::WebLinkOrvaneMain_clicked() { parts_->help->open("WebLinkOrvaneMain"); }
void KX7Main::WebLinkOtherProds_clicked() { parts_->help->open("WebLinkOtherProds"); }
void KX7Main::WebLinkAboutOrvane_clicked() { parts_->help->open("WebLinkAboutOrvane"); }
void KX7Main::WebLinkUserGuide_clicked() { parts_->help->open("WebLinkUserGuide"); }
void KX7Main::helpRegister_ProductAction_activated() { parts_->help->open("helpRegister_ProductAction"); }
void KX7Main::helpTechnical_SupportAction_activated() { parts_->help->open("helpTechnical_SupportAction"); }
void KX7Main::helpHelp_TopicsAction_activated() { parts_->help->open("helpHelp_TopicsAction"); }

void KX7Main::toolsE_MailConfigureAction_activated() { parts_->email->open(); }
void KX7Main::toolsE_MailSend_TestMessageAction_activated() { sendTestEmail(); }
// The e-mail flow is told whether the e-mail page was the last one shown.
// EmailPage::testEmailWanted is connected here too, besides the Tools menu entry.
void KX7Main::sendTestEmail() { parts_->email->sendTestEmail(parts_->last_stack == static_cast<int>(page::email)); }

}  // namespace kx7::gui
