// The pages of the window's stack and the tabs of its first page, in the
// order the stack and the tab widget hold them.
#pragma once

namespace kx7::gui {

enum class page { main_tabs, channel_properties, about, copy, email, firmware };

// Tabs of the first page; none for a view that picks no tab.
enum main_tab : int { TAB_NONE = -1, TAB_ARRAY, TAB_GENERAL, TAB_STARTUP, TAB_BUZZER, TAB_RAID_UNIT };

// The tab with which a channel's header box opens the channel properties
// page; that view also offers the Main button back.
constexpr int TAB_CHANNEL_OPENED = 1;

}  // namespace kx7::gui
