// The console's menu frame: main menu and its sub-menus.
#pragma once

#include "link/kx7.h"

namespace kx7::console {

void main_menu(_kx7info *info);
void configure_menu(_kx7info *info);
void tools_menu(_kx7info *info);
void view_menu(_kx7info *info);
void logs_menu(_kx7info *info);
void about_screen();

}  // namespace kx7::console
