/*
 * Builds the throwaway home and the discovery seams that TempHome points its environment at.
 * make_home lays out the data directory under the TempDir, and the helpers make an empty mount
 * table, an empty serial directory and an empty link directory beside the home. Each constructor
 * sets its variables through ScopedEnv members, which keep the earlier values; show_unit and
 * hide_unit later change the mount and serial variables with setenv.
 */
#include "home.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "sim_process.h"
#include "text.h"

namespace kx7::test {

namespace fs = std::filesystem;

namespace {

// Where discovery finds nothing: an empty mount table and an empty serial
// directory in the scratch directory, made on first use.
std::string no_mounts(const TempDir &root) {
  const fs::path file = root.path() / "no-mounts";
  // Written only when missing, so hide_unit reuses the same empty file the constructor made.
  if (!fs::exists(file)) write_text_file(file, "");
  return file.string();
}

std::string empty_link_dir(const TempDir &root) {
  const fs::path dir = root.path() / "link";
  fs::create_directories(dir);
  return dir.string();
}

std::string no_serial_dir(const TempDir &root) {
  const fs::path dir = root.path() / "no-serial";
  fs::create_directories(dir);
  return dir.string();
}

std::string make_home(const TempDir &root, const HomeOptions &options) {
  // Rejects "" and any name holding '/', neither of which is a single path component.
  if (options.name.empty() || options.name.find('/') != std::string::npos)
    throw std::invalid_argument("a home's name is one path component: " + options.name);
  const fs::path home = root.path() / options.name;
  fs::create_directories(home);
  // Without data_dir neither logs nor config is made, whatever those flags say.
  if (options.data_dir) {
    fs::create_directories(home / ".orvanekx7");
    if (options.logs) fs::create_directories(home / ".orvanekx7" / "logs");
    if (options.config) write_text_file(home / ".orvanekx7" / "config", "LAST_IM_TM= \n");
  }
  return home.string();
}

}  // namespace

TempHome::TempHome(const HomeOptions &options)
    : home_(make_home(root_, options)),
      home_env_("HOME", home_.c_str()),
      mounts_env_("KX7_MOUNTS", no_mounts(root_).c_str()),
      serial_env_("KX7_SERIAL_DIR", no_serial_dir(root_).c_str()),
      lock_env_("KX7_LOCK_DIR", root_.path().c_str()),
      link_env_("KX7_LINK_DIR", empty_link_dir(root_).c_str()) {}

// Lock and link directories stay beside the home even with a simulator; only mounts and serial
// come from it.
TempHome::TempHome(const SimProcess &sim, const HomeOptions &options)
    : home_(make_home(root_, options)),
      home_env_("HOME", home_.c_str()),
      mounts_env_("KX7_MOUNTS", sim.mounts_file().c_str()),
      serial_env_("KX7_SERIAL_DIR", sim.serial_dir().c_str()),
      lock_env_("KX7_LOCK_DIR", root_.path().c_str()),
      link_env_("KX7_LINK_DIR", empty_link_dir(root_).c_str()) {}

std::string TempHome::app_log() const { return read_text_file(app_log_path()); }

void TempHome::show_unit(const SimProcess &sim) {
  set_mounts(sim.mounts_file());
  set_serial_dir(sim.serial_dir());
}

void TempHome::hide_unit() {
  set_mounts(no_mounts(root_));
  set_serial_dir(no_serial_dir(root_));
}

// The ScopedEnv members still put back what was there before the home.
void TempHome::set_mounts(const std::string &mounts_file) { setenv("KX7_MOUNTS", mounts_file.c_str(), 1); }

void TempHome::set_serial_dir(const std::string &serial_dir) {
  setenv("KX7_SERIAL_DIR", serial_dir.c_str(), 1);
}

}  // namespace kx7::test
