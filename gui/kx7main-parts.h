// The window's state, its frame's widgets, and the pages and flows beside
// the frame: what KX7Main's own files reach through parts_, kept out of
// kx7main.h so a change to a page or a flow recompiles the frame's files only.
#pragma once

#include <QDateTime>
#include <QMovie>
#include <QTimer>
#include <functional>
#include <memory>

#include "about-page.h"
#include "copy-flow.h"
#include "copy-page.h"
#include "email-page.h"
#include "firmware-flow.h"
#include "firmware-page.h"
#include "help-links.h"
#include "kx7main.h"
#include "logs-menu.h"
#include "save-flow.h"
#include "status-flow.h"
#include "status-page.h"

class QFrame;
class QListWidget;

namespace kx7::gui {

struct KX7MainParts {
  Dialogs *dialogs = nullptr;
  std::function<void()> unit_found;
  _kx7info record{};
  startup_result startup = startup_result::ok;
  QString product_name;
  bool debug_mode = false;
  QDateTime last_image_time;
  QMovie red_anim, orange_anim, green_anim;
  QTimer led_timer;
  QApplication *app = nullptr;
  int last_stack = -1;
  int busy = 0;  // open boxes and running timer slots
  // Set only from start-up to the first view: the record holds buffers
  // read a moment before, which that view uses instead of asking again
  // (after a write of the configuration, it is read again).
  bool fresh_config = false;
  bool fresh_array = false;
  bool first_paint = true;

  // The frame's widgets, by their object names.
  QWidget *centralWidgetArea = nullptr;
  QFrame *LEDFrame = nullptr, *TopButtonsFrame = nullptr;
  QLabel *ChannelOneLED = nullptr, *ChannelTwoLED = nullptr, *StatusLED = nullptr, *TopLeftLabel = nullptr;
  QListWidget *MainButton = nullptr, *SaveButton = nullptr, *StopButton = nullptr, *SyncButton = nullptr;
  QLabel *LeftFrameLogo = nullptr;

  // The pages, owned by the window's widget tree, and the flows, owned by
  // the window as their QObject parent.
  StatusPage *status = nullptr;
  StatusFlow *status_flow = nullptr;
  SaveFlow *save = nullptr;
  CopyPage *copy_page = nullptr;
  CopyFlow *copy = nullptr;
  EmailPage *email = nullptr;
  FirmwarePage *firmware_page = nullptr;
  FirmwareFlow *firmware = nullptr;
  AboutPage *about = nullptr;
  LogsMenu *logs = nullptr;
  std::unique_ptr<HelpLinks> help;

  int ledPeriod() const {
    return record.transport == TRANSPORT_SERIAL ? KX7Main::LED_MS_SERIAL : KX7Main::LED_MS_FILE;
  }
};

}  // namespace kx7::gui
