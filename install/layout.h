// What an installation is made of: the CD's layout, the installed layout and
// the names that tie them together. Every installer program and the
// uninstaller read these; nothing else spells them.
#pragma once

#include <array>

// The data directory's name, its config file and logs directory and the
// link directory are the programs' own: app/paths.h.
#include "app/paths.h"

namespace kx7::inst {

// The programs behind the link names, in the order they are installed.
constexpr std::array<const char *, 3> PROGRAM_NAMES = {"KX7App", "kx7mon", "kx7-console"};
constexpr const char *GUI_PROGRAM = "KX7App";
constexpr const char *CONSOLE_PROGRAM = "kx7-console";
constexpr const char *MONITOR_PROGRAM = "kx7mon";
constexpr const char *LAUNCHER_NAME = "kx7launch";
constexpr const char *UNINSTALL_NAME = "uninstall";
constexpr const char *GUI_INSTALLER = "KX7Install";
constexpr const char *CONSOLE_INSTALLER = "instcon";

// Under the CD directory.
constexpr const char *CD_BIN_DIR = "Linux/bin";
constexpr const char *CD_LIB_ARCHIVE = "Linux/lib/kx7_app_libs.tar.bz2";
constexpr const char *CD_IMAGES_DIR = "Linux/images";
constexpr const char *IMAGE_MARK = ".gif";  // an image file's name holds this anywhere
constexpr const char *USER_GUIDE = "Windows/User_Guide/Mirvox_Manual.pdf";

// Under the data directory.
constexpr const char *BIN_DIR = "bin";
constexpr const char *IMAGES_DIR = "images";
constexpr const char *TMP_DIR = "tmp";
constexpr const char *CONFIG_FIRST_LINE = "LAST_IM_TM= \n";
constexpr const char *MANIFEST_NAME = "manifest";
// The monitor holds an flock on this file while it runs.
constexpr const char *MONITOR_LOCK_NAME = "kx7mon.lock";

// Every member of the library archive is a shared library right in this
// directory, relative to the root it is unpacked under.
constexpr const char *LIB_MEMBER_DIR = "usr/local/lib/";
constexpr const char *LIBRARY_PATH = "/usr/local/lib";

}  // namespace kx7::inst
