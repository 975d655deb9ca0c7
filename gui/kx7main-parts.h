// The window's pages and flows beside the frame: what KX7Main's own files
// reach through parts_, kept out of kx7main.h so a change to a page or a
// flow recompiles the frame's files only.
#pragma once

#include <memory>

#include "copy-flow.h"
#include "copy-page.h"
#include "firmware-flow.h"
#include "firmware-page.h"
#include "help-links.h"
#include "kx7main.h"
#include "logs-menu.h"
#include "status-page.h"

namespace kx7::gui {

// The widgets are owned by the window's widget tree, the flows by the
// window as their QObject parent.
struct KX7Main::Parts {
  StatusPage *status = nullptr;
  CopyPage *copy_page = nullptr;
  FirmwarePage *firmware_page = nullptr;
  CopyFlow *copy = nullptr;
  FirmwareFlow *firmware = nullptr;
  LogsMenu *logs = nullptr;
  std::unique_ptr<HelpLinks> help;
};

}  // namespace kx7::gui
