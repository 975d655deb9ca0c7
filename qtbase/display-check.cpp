/*
 * Predicts whether Qt can start. display_problem goes through the platforms Qt would try, in
 * order. For each one it checks that a plugin file sits in one of Qt's plugin directories and, for
 * xcb or wayland, that the display accepts a connection. The first platform with no problem ends
 * the check with "". Otherwise the reasons of every platform are joined into one line. Only
 * environment variables, directory listings and one connection per checked platform are used.
 */
#include "display-check.h"

#include <dirent.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

namespace kx7 {

namespace {
bool set_and_not_empty(const char *name) {
  const char *value = std::getenv(name);
  return value != nullptr && value[0] != '\0';
}

std::string env_text(const char *name) {
  const char *value = std::getenv(name);
  return value != nullptr ? value : "";
}

std::vector<std::string> split(const std::string &text, char sep) {
  std::vector<std::string> parts;
  std::stringstream in(text);
  for (std::string part; std::getline(in, part, sep);)
    if (!part.empty()) parts.push_back(part);
  return parts;
}

// The platforms Qt will try, in order, without their ":options".
std::vector<std::string> requested_platforms(const char *platform) {
  std::string asked = platform != nullptr ? platform : env_text("QT_QPA_PLATFORM");
  std::vector<std::string> names;
  // Each entry is cut at its first ':', so "xcb:foo;wayland" gives xcb, then wayland.
  for (const std::string &entry : split(asked, ';')) names.push_back(entry.substr(0, entry.find(':')));
  // With nothing asked for, wayland is chosen only when WAYLAND_DISPLAY is set and DISPLAY is not;
  // otherwise xcb.
  if (names.empty() && set_and_not_empty("WAYLAND_DISPLAY") && !set_and_not_empty("DISPLAY")) names.push_back("wayland");
  if (names.empty()) names.push_back("xcb");
  return names;
}

// Where Qt looks for platform plugins: its environment, its own
// installation, and beside the program.
std::vector<std::string> plugin_dirs() {
  std::vector<std::string> dirs = split(env_text("QT_QPA_PLATFORM_PLUGIN_PATH"), ':');
  for (const std::string &dir : split(env_text("QT_PLUGIN_PATH"), ':')) dirs.push_back(dir + "/platforms");
  dirs.push_back(std::string(KX7_QT_PLUGINS_DIR) + "/platforms");
  char self[4096];
  // readlink adds no terminator, so the string is built from the length n; a failed or empty
  // result adds no directory.
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n > 0) {
    std::string exe(self, static_cast<size_t>(n));
    // Cuts at the last slash: /opt/k/bin/app gives /opt/k/bin/platforms.
    dirs.push_back(exe.substr(0, exe.rfind('/')) + "/platforms");
  }
  return dirs;
}

// A plugin file for the platform: libq<name>.so, or a variant of it
// (libqwayland-egl.so serves "wayland").
bool plugin_installed(const std::string &name) {
  const std::string prefix = "libq" + name;
  for (const std::string &dir : plugin_dirs()) {
    DIR *d = opendir(dir.c_str());
    if (d == nullptr) continue;
    bool found = false;
    while (const dirent *e = readdir(d)) {
      const std::string file = e->d_name;
      // The size > 3 test keeps the ".so" comparison inside the name. The prefix also accepts
      // longer names, such as libqwayland-egl.so for wayland.
      if (file.compare(0, prefix.size(), prefix) == 0 && file.size() > 3 && file.compare(file.size() - 3, 3, ".so") == 0)
        found = true;
    }
    closedir(d);
    if (found) return true;
  }
  return false;
}

bool x_display_answers(const char *display) {
  xcb_connection_t *c = xcb_connect(display, nullptr);
  // xcb_connect returns a connection object even when it fails, so the error is tested and the
  // object is still disconnected.
  const bool ok = xcb_connection_has_error(c) == 0;
  xcb_disconnect(c);
  return ok;
}

bool wayland_answers() {
  std::string path = env_text("WAYLAND_DISPLAY");
  // Without WAYLAND_DISPLAY, wayland-0 is tried. A relative name is looked up inside
  // XDG_RUNTIME_DIR, so wayland-1 becomes $XDG_RUNTIME_DIR/wayland-1.
  if (path.empty()) path = "wayland-0";
  if (path[0] != '/') path = env_text("XDG_RUNTIME_DIR") + "/" + path;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // The path and its terminating zero must fit in sun_path, or the display counts as unreachable.
  if (path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool ok = connect(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) == 0;
  close(fd);
  return ok;
}

// Why this platform cannot open a window, or "".
std::string platform_problem(const std::string &name, const char *display) {
  if (!plugin_installed(name)) return "Qt has no platform plugin \"" + name + "\"";
  if (name == "xcb") {
    // The connection is given display as passed, and null lets xcb read DISPLAY itself; shown is
    // only the name for the message.
    const std::string shown = display != nullptr ? display : env_text("DISPLAY");
    if (!x_display_answers(display)) return "cannot open the X display \"" + shown + "\"";
  }
  // Any name beginning with wayland, such as wayland-egl, gets the socket check.
  if (name.compare(0, 7, "wayland") == 0 && !wayland_answers())
    return "cannot reach the Wayland display \"" + env_text("WAYLAND_DISPLAY") + "\"";
  return "";
}
}  // namespace

bool display_available() {
  return set_and_not_empty("QT_QPA_PLATFORM") || set_and_not_empty("DISPLAY") ||
         set_and_not_empty("WAYLAND_DISPLAY");
}

const char *no_display_message(const char *program, const char *instead) {
  // A static buffer: each call overwrites the last text, and output past 299 characters is cut.
  static char text[300];
  std::snprintf(text, sizeof text,
                "%s: no display found (DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM are unset); "
                "run it in a graphical session, or use %s",
                program, instead);
  return text;
}

std::string display_problem(const char *program, const char *platform, const char *display) {
  // The no-display message is used only when neither argument names a platform or display.
  if (platform == nullptr && display == nullptr && !display_available()) return no_display_message(program);
  std::string why;
  for (const std::string &name : requested_platforms(platform)) {
    const std::string problem = platform_problem(name, display);
    if (problem.empty()) return "";
    // Reasons are joined with "; ", one for each platform tried.
    why += (why.empty() ? "" : "; ") + problem;
  }
  return std::string(program) + ": " + why + "; run it in a graphical session, or use kx7-console";
}

}  // namespace kx7
